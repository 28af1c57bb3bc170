/*
 * Draws a face beside pulsing words on a dark rounded card; the context is passed on to the words
 * alone.
 */
#include "tallomar/panel/PreparingCard.h"

#include "tallomar/core/Theme.h"
#include "tallomar/menubar/views/PulsingText.h"
#include "tallomar/panel/CardFace.h"

namespace tallomar {

ui::View PreparingCard::body(ui::Context& context) const
{
    const ui::Shape outline = ui::Shape::roundedRect(12);
    const ui::View words = PulsingText{QStringLiteral("Preparando tu barra"),
                                       ui::TextStyle{.font = {22, ui::Weight::semibold, -0.22}, .color = Theme::cardTitle()}}
                               .body(context);
    // The padding is applied before the frame, so the 348 points include it and leave 316 for the
    // face, the gap and the words.
    return ui::hstack({CardFace{Face::b5, assets}.body(), words}, 16)
        .padding(16)
        .frame(width, std::nullopt, ui::Alignment::leading())
        .background(ui::shape(outline, ui::ShapeStyle{.fill = ui::Paint(Theme::card()), .stroke = ui::Paint(Theme::stroke()), .inner = true}));
}

} // namespace tallomar
