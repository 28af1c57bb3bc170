/*
 * Cuts the name to its character limit and sets it as leading-aligned text in a frame of fixed
 * width.
 */
#include "tallomar/panel/SponsorName.h"

#include "tallomar/core/LineHeight.h"
#include "tallomar/panel/SponsorCardColors.h"
#include "ui/Fonts.h"

namespace tallomar {

QString SponsorName::text(const Ad& ad)
{
    return ui::Fonts::prefix(ad.sponsorName, maxCharacters);
}

ui::View SponsorName::body() const
{
    const ui::Font font{size, ui::Weight::semibold, -size / 100};
    const ui::TextStyle style{.font = font, .color = SponsorCardColors::title(ad)};
    // The function needs its namespace here because the member `lineHeight` hides it.
    return ui::text(text(ad), tallomar::lineHeight(style, lineHeight, {size, ui::Weight::semibold}))
        .frame(width, std::nullopt, ui::Alignment::leading());
}

} // namespace tallomar
