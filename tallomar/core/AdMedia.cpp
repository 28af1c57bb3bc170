/*
 * Reads an ad's media from JSON and writes it back under the same keys.
 */
#include "tallomar/core/AdMedia.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

AdMedia AdMedia::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    // Only `kind` is required, and its text is not checked here, so an unfamiliar kind still
    // reads.
    return AdMedia{
        .kind = required<QString>(object, "kind"),
        .url = optional<QUrl>(object, "url"),
        .posterURL = optional<QUrl>(object, "posterURL"),
        .hex = optional<QString>(object, "hex"),
    };
}

nlohmann::json AdMedia::toJson() const
{
    using namespace strict;
    Json object = Json::object();
    put(object, "kind", kind);
    put(object, "url", url);
    put(object, "posterURL", posterURL);
    put(object, "hex", hex);
    return object;
}

} // namespace tallomar
