/*
 * Sets the text and the arrow symbol in a row, 6 apart, sharing `ink`.
 */
#include "tallomar/panel/VisitLabel.h"

namespace tallomar {

ui::View VisitLabel::body() const
{
    return ui::hstack({ui::text(QStringLiteral("Visitar sitio"), ui::TextStyle{.font = {12, ui::Weight::medium}, .color = ink}),
                       ui::symbol(QStringLiteral("arrow.up.right"), 8, ink)},
                      6);
}

} // namespace tallomar
