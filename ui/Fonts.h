#pragma once

#include "ui/TextStyle.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// A text laid out for drawing: the font it ended at and its lines, in the text's own frame.
// Each line keeps its shaped glyphs (at the reference size), so drawing shapes nothing.
struct TextLines {
    struct Line {
        QString text;
        double x = 0;
        double top = 0;
        double width = 0;
        QList<QGlyphRun> glyphs;
    };
    Font font;
    std::vector<Line> lines;
    double lineBox = 0;
    QSizeF size;
};

// The one way text is measured and drawn, so that a fit computed in a test is the fit painted.
// The system font is Inter; sizes are points (one point = one device-independent pixel).
// Qt rounds font sizes to whole pixels, so text is shaped at a reference size and scaled: the
// advances of an unhinted font scale exactly and the glyphs are rasterised at the final size.
class Fonts {
public:
    static constexpr double referenceSize = 100;
    static QString family();
    // The Qt font at the reference size, tracking scaled to match.
    static QFont referenceFont(const Font& font);
    // Advance of `text` on one line, tracking included.
    static double width(const QString& text, const Font& font);
    // Ascent + descent + leading: how far apart lines stand by default.
    static double lineHeight(const Font& font);
    static double ascent(const Font& font);
    // The first `count` user-perceived characters (grapheme clusters) of `text`.
    static QString prefix(const QString& text, int count);
    // `text` cut at a character boundary and ended with "…" so that it fits `width`.
    static QString truncated(const QString& text, const Font& font, double width);
    // The scale, no smaller than `minimumScale`, at which a text `naturalWidth` wide fits `width`
    // give or take `slack`; `widthAt` measures it at a scale. Advances scale with the size, so
    // the first step nearly fits and two more settle rounding.
    static double fittingScale(double naturalWidth, double width, double minimumScale, double slack,
                               const std::function<double(double scale)>& widthAt);

    // One laid-out line with the top of its line box at `topLeft`, in the painter's pen.
    static void draw(QPainter& painter, const TextLines::Line& line, const Font& font, QPointF topLeft);

    // Plain text only: line breaks wrap, nothing is interpreted. `width` absent or infinite
    // lays each paragraph on one line; a width of zero breaks only between words.
    static TextLines layout(const QString& text, const TextStyle& style, std::optional<double> width);
    // The same, shared from the process's text cache.
    static std::shared_ptr<const TextLines> laidOut(const QString& text, const TextStyle& style,
                                                    std::optional<double> width);
};

} // namespace ui
