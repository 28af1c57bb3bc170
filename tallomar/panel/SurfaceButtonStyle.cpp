/*
 * Puts the button's label between a filled plate and a border of the same rounded shape; pressing
 * changes the fill alone, mixing 6% white into the surface colour.
 */
#include "tallomar/panel/SurfaceButtonStyle.h"

#include "tallomar/core/Theme.h"

namespace tallomar {

using namespace ui;

View SurfaceButtonStyle::body(const View& label, bool pressed) const
{
    const Shape plate = Shape::roundedRect(10);
    const QColor fillColor = pressed ? mixed(Theme::surface(), Qt::white, 0.06) : Theme::surface();
    return label.background(shape(plate, ShapeStyle{.fill = Paint(fillColor)}))
        .overlay(shape(plate, ShapeStyle{.stroke = Paint(Theme::stroke()), .inner = true}));
}

} // namespace tallomar
