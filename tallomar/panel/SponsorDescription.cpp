#include "tallomar/panel/SponsorDescription.h"

#include "tallomar/core/LineHeight.h"
#include "tallomar/core/WithOpacity.h"
#include "tallomar/panel/SponsorCardColors.h"

namespace tallomar {

QString SponsorDescription::text(const Ad& ad)
{
    // An empty body is still the body: the tagline stands in only when there is none.
    return ad.body.value_or(ad.tagline);
}

ui::View SponsorDescription::body() const
{
    const ui::Font font{13};
    const ui::TextStyle style{.font = font, .color = withOpacity(SponsorCardColors::body(ad), opacity)};
    return ui::text(text(ad), lineHeight(style, 18, font)).frame(width, std::nullopt, ui::Alignment::leading());
}

} // namespace tallomar
