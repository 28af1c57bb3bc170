#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace ui {

// Our own symbol drawings behind a fixed table of names. A symbol at a point size is about as
// tall as a capital of the system font at that size; an unknown name has no size and draws
// nothing.
class Symbols {
public:
    static bool has(const QString& name);
    static QSizeF size(const QString& name, double pointSize);
    // Drawn stretched to `rect` in one colour.
    static void draw(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);
};

} // namespace ui
