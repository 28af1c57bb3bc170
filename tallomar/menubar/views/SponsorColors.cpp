/*
 * Picks the text for a role first and converts it last, so a fallback is parsed exactly like the
 * ad's own text; parsing never decides whether the fallback is used.
 */
#include "tallomar/menubar/views/SponsorColors.h"

#include "tallomar/core/Color.h"

namespace tallomar {

namespace {

const QString white = QStringLiteral("#FFFFFF");

} // namespace

QColor SponsorColors::accent(const Ad& ad)
{
    return colorFromHex(ad.accentHex);
}

QColor SponsorColors::background(const Ad& ad)
{
    return colorFromHex(ad.bgHex.value_or(ad.accentHex));
}

QColor SponsorColors::title(const Ad& ad)
{
    return colorFromHex(ad.titleHex.value_or(white));
}

QColor SponsorColors::tagline(const Ad& ad)
{
    return colorFromHex(ad.taglineHex.value_or(white));
}

} // namespace tallomar
