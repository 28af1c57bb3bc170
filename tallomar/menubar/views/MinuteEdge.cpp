/*
 * Draws the open edge from the bottom left round to the top right and gives its length by formula;
 * the two must change together.
 */
#include "tallomar/menubar/views/MinuteEdge.h"

#include <numbers>

namespace tallomar {

QPainterPath MinuteEdge::path(const QRectF& rect) const
{
    // With a line of 0.75 the inset is 0.375 and the arc's radius 5.625.
    constexpr double inset = lineWidth / 2;
    constexpr double radius = corner - inset;
    const QPointF centre(rect.right() - corner, rect.bottom() - corner);
    QPainterPath path(QPointF(rect.left() + start, rect.bottom() - inset));
    path.lineTo(centre.x(), rect.bottom() - inset);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 270, 90);
    path.lineTo(rect.right() - inset, rect.top());
    return path;
}

double MinuteEdge::length(const QRectF& rect) const
{
    // For 236 × 22 and a start of 6: 224 + 8.84 + 16, about 248.8 points.
    const double bottom = rect.width() - corner - start;
    const double arc = std::numbers::pi / 2 * (corner - lineWidth / 2);
    const double side = rect.height() - corner;
    return bottom + arc + side;
}

ui::Shape MinuteEdge::shape() const
{
    const MinuteEdge edge = *this;
    return ui::Shape([edge](const QRectF& rect) { return edge.path(rect); });
}

} // namespace tallomar
