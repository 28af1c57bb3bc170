/*
 * Draws a title of one line, shrunk to no less than 70% to fit, on a plate of fixed size that is
 * also the button's shape.
 */
#include "tallomar/panel/SmallButton.h"

namespace tallomar {

using namespace ui;

View SmallButton::body() const
{
    QColor titleColor = ink;
    // Scales the ink's own alpha instead of replacing it: 0.8 becomes 0.44.
    if (!enabled)
        titleColor.setAlphaF(ink.alphaF() * 0.55);
    const TextStyle style{.font = {12, Weight::medium},
                          .color = titleColor,
                          .lineLimit = 1,
                          .minimumScale = 0.7,
                          .alignment = HAlign::center};
    const Shape plate = Shape::roundedRect(radius);
    const View label = text(title, style).frame(width, height).background(shape(plate, ShapeStyle{.fill = Paint(fill)}));
    return button(label, action, plate, enabled);
}

} // namespace tallomar
