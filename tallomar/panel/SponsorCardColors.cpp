/*
 * Resolves each colour through a chain: the ad's dedicated text first, then the pill's text, then
 * a last resort, which is the accent for the surface and white for the inks.
 */
#include "tallomar/panel/SponsorCardColors.h"

#include "tallomar/core/Color.h"

namespace tallomar {

namespace {

QColor lenient(const std::optional<QString>& hex, const QString& otherwise)
{
    // The second text is used only when the first is absent, not when it is present but malformed.
    return colorFromHex(hex.value_or(otherwise));
}

} // namespace

QColor SponsorCardColors::surface(const Ad& ad)
{
    return Ad::color(ad.windowBgHex, lenient(ad.bgHex, ad.accentHex));
}

QColor SponsorCardColors::title(const Ad& ad)
{
    return Ad::color(ad.windowTitleHex, lenient(ad.titleHex, QStringLiteral("#FFFFFF")));
}

QColor SponsorCardColors::body(const Ad& ad)
{
    return Ad::color(ad.windowBodyHex, lenient(ad.taglineHex, QStringLiteral("#FFFFFF")));
}

QColor SponsorCardColors::buttonText(const Ad& ad)
{
    return Ad::color(ad.buttonTextHex, lenient(ad.titleHex, QStringLiteral("#FFFFFF")));
}

} // namespace tallomar
