/*
 * Hands a sponsor ad's image URL to the loader, comparing ids only with the last ad seen: A, A, B,
 * A loads A twice.
 */
#include "tallomar/menubar/SponsorImagePrefetch.h"

namespace tallomar {

void SponsorImagePrefetch::see(const BarState& state)
{
    const BarState::Sponsor* sponsor = state.asSponsor();
    if (!sponsor || sponsor->ad.id == lastAdId_)
        return;
    lastAdId_ = sponsor->ad.id;
    const std::optional<AdMedia>& media = sponsor->ad.media;
    if (media && media->kind == QLatin1String("image") && media->url)
        load_(*media->url);
}

} // namespace tallomar
