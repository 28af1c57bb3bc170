/*
 * Reads an ad from JSON, writes it back under the same keys, and turns its colour texts into
 * colours on demand. Colour texts are kept as received, so a malformed one does not fail the ad;
 * it is turned down only when a colour is asked for.
 */
#include "tallomar/core/Ad.h"

#include "tallomar/core/Color.h"
#include "tallomar/core/StrictJson.h"

namespace tallomar {
namespace {

// Stricter than `colorFromHex`, which has an answer for every text; both colour readers below ask
// this first.
bool isStrictColorText(const QString& text)
{
    // The length is tested first, so `front()` is never reached on an empty text.
    if (text.size() != 7 || text.front() != u'#')
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Only ASCII digits and letters pass; digits of other scripts do not.
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

Ad Ad::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return Ad{
        .id = required<QString>(object, "id"),
        .sponsorName = required<QString>(object, "sponsorName"),
        .tagline = required<QString>(object, "tagline"),
        .clickURL = required<QUrl>(object, "clickURL"),
        .accentHex = required<QString>(object, "accentHex"),
        .bgHex = optional<QString>(object, "bgHex"),
        .titleHex = optional<QString>(object, "titleHex"),
        .taglineHex = optional<QString>(object, "taglineHex"),
        .windowBgHex = optional<QString>(object, "windowBgHex"),
        .windowTitleHex = optional<QString>(object, "windowTitleHex"),
        .windowBodyHex = optional<QString>(object, "windowBodyHex"),
        .buttonBgHex = optional<QString>(object, "buttonBgHex"),
        .buttonTextHex = optional<QString>(object, "buttonTextHex"),
        .logoURL = optional<QUrl>(object, "logoURL"),
        .symbolName = optional<QString>(object, "symbolName"),
        .body = optional<QString>(object, "body"),
        .media = optional<AdMedia>(object, "media"),
    };
}

nlohmann::json Ad::toJson() const
{
    using namespace strict;
    // The keys must stay in step with those in `fromJson`, or a written ad will not read back
    // equal.
    Json object = Json::object();
    put(object, "id", id);
    put(object, "sponsorName", sponsorName);
    put(object, "tagline", tagline);
    put(object, "clickURL", clickURL);
    put(object, "accentHex", accentHex);
    put(object, "bgHex", bgHex);
    put(object, "titleHex", titleHex);
    put(object, "taglineHex", taglineHex);
    put(object, "windowBgHex", windowBgHex);
    put(object, "windowTitleHex", windowTitleHex);
    put(object, "windowBodyHex", windowBodyHex);
    put(object, "buttonBgHex", buttonBgHex);
    put(object, "buttonTextHex", buttonTextHex);
    put(object, "logoURL", logoURL);
    put(object, "symbolName", symbolName);
    put(object, "body", body);
    put(object, "media", media);
    return object;
}

QColor Ad::color(const std::optional<QString>& hex, const QColor& fallback)
{
    // Without the strict test "#12zz99" would not reach the fallback: the lenient reader stops at
    // "z", takes hex 12 and gives red 0, green 0, blue 18.
    if (!hex || !isStrictColorText(*hex))
        return fallback;
    return colorFromHex(*hex);
}

std::optional<QColor> Ad::buttonBgColor() const
{
    if (!buttonBgHex || !isStrictColorText(*buttonBgHex))
        return std::nullopt;
    return colorFromHex(*buttonBgHex);
}

} // namespace tallomar
