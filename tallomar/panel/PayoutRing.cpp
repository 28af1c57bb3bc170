/*
 * Stacks a faint full circle, an accent arc trimmed to the progress and a glyph in one 44-point
 * square. The lock is a symbol, while the check and the open lock are painted by hand in
 * coordinates of that same square.
 */
#include "tallomar/panel/PayoutRing.h"

#include "tallomar/core/Theme.h"
#include "ui/PathBuilder.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

namespace tallomar {

using namespace ui;

namespace {

// The hand-drawn glyphs use fixed points in a 44 by 44 space with its centre at 22, 22, so
// changing this means redrawing them.
constexpr double side = 44;

// The circle's path begins at 3 o'clock; turned back a quarter it begins at 12.
Shape circleFromTop()
{
    return Shape([](const QRectF& rect) {
        const QPointF centre = rect.center();
        QTransform turn;
        // The calls apply to a point in reverse: move the centre to the origin, turn it, move it
        // back. With y pointing down, -90 degrees takes 3 o'clock to 12.
        turn.translate(centre.x(), centre.y()).rotate(-90).translate(-centre.x(), -centre.y());
        return turn.map(PathBuilder::circle(rect));
    });
}

void drawCheck(QPainter& painter)
{
    painter.setPen(QPen(Theme::text(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({{16, 22.5}, {20.2, 26.5}, {28, 18}}));
}

void drawOpenLock(QPainter& painter)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::text(), 1.4, Qt::SolidLine, Qt::FlatCap));
    // The body spans 16.5 to 27.5 across and 21 to 29.5 down, so its top edge is where the
    // shackle's left leg starts.
    painter.drawPath(PathBuilder::roundedRect(QRectF(22 - 5.5, 25.25 - 4.25, 11, 8.5), 1.8, true));
    QPainterPath shackle(QPointF(19, 21));
    shackle.lineTo(19, 18);
    shackle.cubicTo(QPointF(19, 16.3), QPointF(20.3, 15), QPointF(22, 15));
    // The right side stops at y 17.4, short of the body's top at 21, which is what makes the lock
    // look open.
    shackle.cubicTo(QPointF(23.5, 15), QPointF(24.7, 16), QPointF(24.95, 17.4));
    painter.setPen(QPen(Theme::text(), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(shackle);
}

View glyphView(PayoutRing::Glyph glyph)
{
    switch (glyph) {
    case PayoutRing::Glyph::lock:
        return symbol(QStringLiteral("lock"), 12, Theme::icon());
    case PayoutRing::Glyph::check:
        return canvas([](QPainter& painter, QSizeF) { drawCheck(painter); }).frame(side, side);
    case PayoutRing::Glyph::openLock:
        return canvas([](QPainter& painter, QSizeF) { drawOpenLock(painter); }).frame(side, side);
    }
    return {};
}

} // namespace

View PayoutRing::body() const
{
    const View track = shape(Shape::circle(), ShapeStyle{.stroke = Paint(QColor::fromRgbF(1, 1, 1, 0.08)),
                                                         .strokeStyle = {.width = 3, .cap = Qt::FlatCap}});
    // Progress is held between 0.001 and 1: zero still leaves a dot at the top, and a balance past
    // the minimum gives just a full ring.
    const View arc = shape(circleFromTop(), ShapeStyle{.stroke = Paint(Theme::accent()),
                                                       .strokeStyle = {.width = 3, .cap = Qt::RoundCap},
                                                       .trimTo = std::clamp(progress, 0.001, 1.0)});
    // Equal padding gives both circles the same 38-point path, so the arc lies exactly over the
    // track.
    return zstack({track.padding(3), arc.padding(3), glyphView(glyph)}).frame(side, side);
}

} // namespace tallomar
