/*
 * Draws a one-line bubble as high as `bubbleHeight` and as wide as its text plus 8 points at each
 * side, with an optional diamond half hidden against its lower edge as the pointer.
 */
#include "tallomar/panel/ChartTooltip.h"

#include "tallomar/core/Theme.h"

#include <cmath>

namespace tallomar {

using namespace ui;

namespace {

// A square turned by 45° about its centre.
Shape diamond()
{
    return Shape([](const QRectF& rect) {
        const QPointF c = rect.center();
        // Half the diagonal of the turned square: a 7-point frame gives 3.5 × 1.414, about 4.95,
        // so the tips reach beyond the frame they are given.
        const double reach = rect.width() / 2 * std::sqrt(2.0);
        QPainterPath path(c + QPointF(0, -reach));
        path.lineTo(c + QPointF(reach, 0));
        path.lineTo(c + QPointF(0, reach));
        path.lineTo(c + QPointF(-reach, 0));
        path.closeSubpath();
        return path;
    });
}

} // namespace

View ChartTooltip::body() const
{
    const Shape plate = Shape::roundedRect(7);
    View bubble = ui::text(text, TextStyle{.font = {11.5, Weight::semibold}, .color = Theme::tooltip()})
                      .padding(Insets{0, 8, 0, 8})
                      .frame(std::nullopt, bubbleHeight)
                      .background(shape(plate, ShapeStyle{.fill = Paint(Theme::surface())}))
                      .overlay(shape(plate, ShapeStyle{.stroke = Paint(Theme::stroke()), .inner = true}));
    // Its centre on the bubble's bottom edge, 12.5 from the right.
    if (pointer)
        bubble = bubble.overlay(shape(diamond(), ShapeStyle{.fill = Paint(Theme::surface())}).frame(7, 7).offset(-9, 3.5),
                                Alignment::bottomTrailing());
    // The shadow comes after the pointer is added, so bubble and pointer cast it together.
    return bubble.shadow(QColor::fromRgbF(0, 0, 0, 0.6), 10, 0, 8).fixedSize();
}

} // namespace tallomar
