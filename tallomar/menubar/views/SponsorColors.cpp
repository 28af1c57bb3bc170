#include "tallomar/menubar/views/SponsorColors.h"

#include "tallomar/shell/Color.h"

namespace tallomar {

QColor SponsorColors::accent(const Ad& ad)
{
    return colorFromHex(ad.accentHex);
}

QColor SponsorColors::background(const Ad& ad)
{
    return Ad::color(ad.bgHex, accent(ad));
}

QColor SponsorColors::title(const Ad& ad)
{
    return Ad::color(ad.titleHex, Qt::white);
}

QColor SponsorColors::tagline(const Ad& ad)
{
    return Ad::color(ad.taglineHex, Qt::white);
}

} // namespace tallomar
