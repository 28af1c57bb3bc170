/*
 * Reads the reply's four fields in declaration order through the strict readers; one that throws
 * leaves the caller no half-filled value.
 */
#include "tallomar/engine/StartResponse.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

StartResponse StartResponse::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return StartResponse{
        .sessionId = required<QString>(object, "sessionId"),
        .ad = required<Ad>(object, "ad"),
        .pingSeconds = required<qint64>(object, "pingSeconds"),
        .impressionSeconds = required<qint64>(object, "impressionSeconds"),
    };
}

} // namespace tallomar
