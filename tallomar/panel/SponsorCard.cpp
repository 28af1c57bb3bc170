/*
 * Passes the ad, progress and tap to the card matching the layout's kind; only the split card also
 * needs the layout's height.
 */
#include "tallomar/panel/SponsorCard.h"

#include "tallomar/panel/SponsorFullCard.h"
#include "tallomar/panel/SponsorSplitCard.h"

namespace tallomar {

ui::View SponsorCard::body(ui::Context& context) const
{
    if (layout.kind() == SponsorLayout::Kind::full)
        return SponsorFullCard{ad, progress, onTap, images}.body(context);
    return SponsorSplitCard{ad, progress, layout.height(), onTap, images}.body(context);
}

} // namespace tallomar
