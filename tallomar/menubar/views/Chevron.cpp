/*
 * Builds an open three-point path offset from the rect's top-left corner; the rect's size plays no
 * part.
 */
#include "tallomar/menubar/views/Chevron.h"

namespace tallomar {

ui::Shape Chevron::shape()
{
    return ui::Shape([](const QRectF& rect) {
        QPainterPath path(rect.topLeft() + QPointF(1.5, 1.5));
        path.lineTo(rect.topLeft() + QPointF(5.5, 5.5));
        path.lineTo(rect.topLeft() + QPointF(1.5, 9.5));
        return path;
    });
}

} // namespace tallomar
