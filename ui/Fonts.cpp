/*
 * Text is broken, measured and shaped at one reference size, and the results are multiplied by
 * factor() to get points. Requests go through laidOut(), which settles the width and asks the
 * cache; on a miss lay() has singleLine() or wrapped() choose the text of each line, then shapes
 * and positions the lines. Measuring takes the same road, since width() is itself a layout without
 * a width limit. draw() applies the same factor to the stored glyphs, so what was measured is what
 * gets painted.
 */
#include "ui/Fonts.h"

#include "ui/TextCache.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace ui {
namespace {

QFont::Weight qtWeight(Weight weight)
{
    switch (weight) {
    case Weight::regular: return QFont::Normal;
    case Weight::medium: return QFont::Medium;
    case Weight::semibold: return QFont::DemiBold;
    case Weight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

// Points per reference unit.
double factor(const Font& font) { return std::max(font.size, 0.01) / Fonts::referenceSize; }

// A width of zero asks for the text's narrowest form; breaking inside words there would lay it
// out one character per line.
QTextOption options(std::optional<double> width)
{
    QTextOption option;
    // Design metrics leave advances unrounded, which scaling them by factor() depends on.
    option.setUseDesignMetrics(true);
    option.setWrapMode(!width ? QTextOption::NoWrap
                       : *width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                    : QTextOption::WordWrap);
    return option;
}

QString plain(QString text)
{
    // The pair has to go first, or "a\r\nb" would become two separators with an empty line between
    // them. Line separators make QTextLayout break inside a single layout.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QChar('\n'), QChar::LineSeparator);
    text.replace(QChar('\r'), QChar::LineSeparator);
    return text;
}

struct Range {
    int start;
    int length;
};

std::vector<Range> breakLines(const QString& text, const Font& font, std::optional<double> width)
{
    const double scale = factor(font);
    QTextLayout layout(text, Fonts::referenceFont(font));
    layout.setTextOption(options(width));
    std::vector<Range> ranges;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The layout works in reference units, so points are divided by the scale: 65 points at
        // size 13 are 500 units. Without a width the line is practically endless and only
        // separators break it.
        line.setLineWidth(width ? std::max(0.0, *width) / scale : 1e7);
        ranges.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return ranges;
}

// One line shaped: its advance and glyphs.
std::pair<double, QList<QGlyphRun>> shape(const QString& line, const Font& font)
{
    QTextLayout layout(line, Fonts::referenceFont(font));
    layout.setTextOption(options(std::nullopt));
    layout.beginLayout();
    QTextLine shaped = layout.createLine();
    shaped.setLineWidth(1e7);
    layout.endLayout();
    // The width is turned into points, but the glyphs stay at the reference size because draw()
    // scales them.
    return {shaped.naturalTextWidth() * factor(font), layout.glyphRuns()};
}

} // namespace

QString Fonts::family() { return QStringLiteral("Inter"); }

QFont Fonts::referenceFont(const Font& font)
{
    QFont result(family());
    // The font's own size is left out here on purpose of scaling: whoever uses this font has to
    // multiply by factor().
    result.setPixelSize(int(referenceSize));
    result.setWeight(qtWeight(font.weight));
    // Hinting would fit advances to the pixel grid of the reference size, and they would no longer
    // scale to other sizes.
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setKerning(true);
    // Tracking is given in points and has to become reference units: 0.26 points at size 13 are 2
    // units.
    if (font.tracking != 0)
        result.setLetterSpacing(QFont::AbsoluteSpacing, font.tracking / factor(font));
    return result;
}

double Fonts::width(const QString& text, const Font& font)
{
    // Text with line breaks gives several lines here, and the widest one counts.
    return laidOut(text, TextStyle{.font = font}, std::nullopt)->size.width();
}

double Fonts::lineHeight(const Font& font)
{
    return QFontMetricsF(referenceFont(font)).lineSpacing() * factor(font);
}

double Fonts::ascent(const Font& font)
{
    return QFontMetricsF(referenceFont(font)).ascent() * factor(font);
}

void Fonts::draw(QPainter& painter, const TextLines::Line& line, const Font& font, QPointF topLeft)
{
    painter.save();
    // Moving comes before scaling because topLeft is in points; the other way round, an x of 100
    // at size 13 would land at 13.
    painter.translate(topLeft);
    painter.scale(factor(font), factor(font));
    for (const QGlyphRun& run : line.glyphs)
        painter.drawGlyphRun(QPointF(), run);
    painter.restore();
}

QString Fonts::prefix(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        // A letter followed by a combining accent counts once and is kept whole. Text with fewer
        // clusters than asked for comes back unchanged.
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

QString Fonts::truncated(const QString& text, const Font& font, double width)
{
    if (Fonts::width(text, font) <= width)
        return text;
    const QString ellipsis = QStringLiteral("…");
    std::vector<int> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        boundaries.push_back(finder.position());
    const auto cutAt = [&](int boundary) {
        QString kept = text.left(boundary);
        // Trailing spaces go before the ellipsis is added, so a cut after "Hello " reads "Hello…".
        while (kept.endsWith(QChar(' ')))
            kept.chop(1);
        return kept + ellipsis;
    };
    // The longest prefix that fits with the ellipsis; widths grow with the prefix.
    int low = 0, high = int(boundaries.size()) - 1, best = -1;
    // With five boundaries of which two fit, the middle goes 2 (too wide), 0 (fits), 1 (fits), and
    // best ends at 1, keeping two characters.
    while (low <= high) {
        const int middle = (low + high) / 2;
        const QString candidate = cutAt(boundaries[middle]);
        if (Fonts::width(candidate, font) <= width) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // When not even one character fits, the ellipsis stands alone, even if it is wider than the
    // width.
    return best < 0 ? ellipsis : cutAt(boundaries[best]);
}

double Fonts::fittingScale(double naturalWidth, double width, double minimumScale, double slack,
                           const std::function<double(double scale)>& widthAt)
{
    double scale = 1;
    double used = naturalWidth;
    // From 120 to 90 the first step gives 0.75; if that measures 90.3, the next gives about
    // 0.7475. With a minimum of 0.8 the scale stays there and the text is still 96 wide, so
    // callers have to check again. Testing used > 0 keeps the division defined.
    for (int step = 0; step < 3 && minimumScale < 1 && used > width + slack && used > 0; ++step) {
        scale = std::max(minimumScale, scale * width / used);
        used = widthAt(scale);
    }
    return scale;
}

namespace {

// One line: shrinks towards the minimum scale, then cuts with "…".
TextLines singleLine(const QString& text, const TextStyle& style, std::optional<double> width)
{
    TextLines result;
    result.font = style.font;
    TextLines::Line line;
    line.text = QString(text).replace(QChar::LineSeparator, QChar(' '));
    line.width = Fonts::width(line.text, result.font);
    if (width && line.width > *width && style.minimumScale < 1) {
        const double scale = Fonts::fittingScale(line.width, *width, style.minimumScale, 0, [&](double at) {
            return Fonts::width(line.text, style.font.scaled(at));
        });
        if (scale != 1) {
            result.font = style.font.scaled(scale);
            line.width = Fonts::width(line.text, result.font);
        }
    }
    // Measured again, since the minimum scale may stop the shrinking early. The cut is made in the
    // shrunken font, which the line is drawn in.
    if (width && line.width > *width) {
        line.text = Fonts::truncated(line.text, result.font, *width);
        line.width = Fonts::width(line.text, result.font);
    }
    result.lines.push_back(line);
    return result;
}

TextLines wrapped(const QString& text, const TextStyle& style, std::optional<double> width)
{
    TextLines result;
    result.font = style.font;
    std::vector<Range> ranges = breakLines(text, style.font, width);
    // A limit of zero or less still leaves one line.
    const int limit = std::max(style.lineLimit.value_or(int(ranges.size())), 1);
    const bool cut = int(ranges.size()) > limit;
    if (cut)
        ranges.resize(limit);
    for (size_t i = 0; i < ranges.size(); ++i) {
        TextLines::Line line;
        line.text = text.mid(ranges[i].start, ranges[i].length);
        // The space or separator a line broke at belongs to its range; left in, it would count as
        // text at the line's end.
        while (line.text.endsWith(QChar::LineSeparator) || line.text.endsWith(QChar(' ')))
            line.text.chop(1);
        if (cut && i + 1 == ranges.size()) {
            // The last line allowed takes up all the remaining text, not just its own words, so
            // the cut can fill the width. Separators become spaces, and if the rest then fits, as
            // "b" and "c" may as "b c", no ellipsis is added.
            const QString rest = text.mid(ranges[i].start).replace(QChar::LineSeparator, QChar(' '));
            line.text = width ? Fonts::truncated(rest, style.font, *width) : line.text + QStringLiteral("…");
        }
        result.lines.push_back(line);
    }
    return result;
}

TextLines lay(const QString& text, const TextStyle& style, std::optional<double> width)
{
    TextLines result = style.lineLimit == 1 ? singleLine(text, style, width) : wrapped(text, style, width);
    // Shaping waits until the font and the text are final, because shrinking and cutting change
    // both.
    for (auto& line : result.lines)
        std::tie(line.width, line.glyphs) = shape(line.text, result.font);
    const double natural = Fonts::lineHeight(result.font);
    // The style's line height is a minimum. With 20 asked for and 16 natural, lines stand 20 apart
    // and each sits 2 below the top of its box.
    result.lineBox = std::max(natural, style.lineHeight.value_or(0));
    double widest = 0;
    for (const auto& line : result.lines)
        widest = std::max(widest, line.width);
    for (size_t i = 0; i < result.lines.size(); ++i) {
        auto& line = result.lines[i];
        line.top = i * result.lineBox + (result.lineBox - natural) / 2;
        // Lines align to the widest line, not to the width offered: beside one of 80, a line of 60
        // starts at 10 when centred and at 20 when trailing.
        if (style.alignment == HAlign::center)
            line.x = (widest - line.width) / 2;
        else if (style.alignment == HAlign::trailing)
            line.x = widest - line.width;
    }
    result.size = QSizeF(widest, result.lines.size() * result.lineBox);
    return result;
}

} // namespace

TextLines Fonts::layout(const QString& text, const TextStyle& style, std::optional<double> width)
{
    // Hands out a copy, glyphs included; laidOut() shares the cached layout instead.
    return *laidOut(text, style, width);
}

std::shared_ptr<const TextLines> Fonts::laidOut(const QString& source, const TextStyle& style,
                                                std::optional<double> width)
{
    // Infinite widths become absent and negative ones zero before the key is built, so requests
    // that lay out alike share one entry.
    if (width && std::isinf(*width))
        width.reset();
    if (width)
        width = std::max(*width, 0.0);
    // lay() measures through width() and so comes back here while this entry is being made; the
    // cache has to allow such nested calls.
    return TextCache::shared().get(TextKey::of(source, style, width), [&] { return lay(plain(source), style, width); });
}

} // namespace ui
