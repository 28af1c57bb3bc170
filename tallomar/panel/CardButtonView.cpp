/*
 * Turns a card button's model into a clickable view. The style and the enabled flag pick ink and
 * fill, and one 9-point rounded outline then serves both as the background and as the click area.
 */
#include "tallomar/panel/CardButtonView.h"

#include "tallomar/core/Theme.h"
#include "tallomar/core/WithOpacity.h"

namespace tallomar {

ui::View CardButtonView::body() const
{
    const double dimmed = button.enabled ? 1 : 0.55;
    QColor ink = withOpacity(Qt::white, dimmed);
    QColor fill = Qt::transparent;
    switch (button.style) {
    case CardButton::Style::yellow:
        ink = Theme::warnInk();
        fill = withOpacity(Theme::warn(), dimmed);
        break;
    case CardButton::Style::white12:
        // This fill stays at 12% when the button is disabled; only the ink drops to 55%.
        fill = withOpacity(Qt::white, 0.12);
        break;
    // Plain keeps the defaults set above: white ink on a transparent fill.
    case CardButton::Style::plain:
        break;
    }
    const ui::Shape outline = ui::Shape::roundedRect(9);
    const ui::View label =
        ui::text(button.title, ui::TextStyle{.font = {12, ui::Weight::medium}, .color = ink, .lineLimit = 1, .minimumScale = 0.7})
            .padding(ui::Insets{0, 8, 0, 8})
            .frame(width, height)
            .background(ui::shape(outline, ui::ShapeStyle{.fill = ui::Paint(fill)}));
    return ui::button(label, action, outline, button.enabled);
}

} // namespace tallomar
