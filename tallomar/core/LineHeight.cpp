/*
 * Adds the gap between the wanted height and `font`'s own to the natural height of the style's
 * font, or clears the style's line height when there is no gap to add.
 */
#include "tallomar/core/LineHeight.h"

#include "ui/Fonts.h"

#include <cmath>

namespace tallomar {

ui::TextStyle lineHeight(ui::TextStyle style, double wanted, const ui::Font& font)
{
    const double spacing = wanted - ui::Fonts::lineHeight(font);
    // NaN has a test of its own because NaN <= 0 is false.
    if (std::isnan(spacing) || spacing <= 0) {
        style.lineHeight.reset();
        return style;
    }
    style.lineHeight = ui::Fonts::lineHeight(style.font) + spacing;
    return style;
}

} // namespace tallomar
