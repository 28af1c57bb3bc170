/*
 * Traces the plate clockwise from its top-left corner, and wraps the same tracing in a shape for
 * the view layer.
 */
#include "tallomar/menubar/views/HangingShape.h"

#include <algorithm>

namespace tallomar {

QPainterPath HangingShape::path(const QRectF& rect) const
{
    // A plate 236 × 22 keeps a radius of 5, one 3 high gets 3; a negative radius becomes 0.
    const double r = std::max(0.0, std::min(rect.width() / 2, std::min(rect.height(), radius)));
    QPainterPath path(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - r);
    // Qt's angles run counter-clockwise on screen: from the right edge down to the bottom.
    path.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    if (roundsLeft) {
        path.lineTo(rect.left() + r, rect.bottom());
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    } else {
        path.lineTo(rect.bottomLeft());
    }
    // Closing draws the left side up to the starting corner.
    path.closeSubpath();
    return path;
}

ui::Shape HangingShape::shape() const
{
    const HangingShape outline = *this;
    return ui::Shape([outline](const QRectF& rect) { return outline.path(rect); });
}

} // namespace tallomar
