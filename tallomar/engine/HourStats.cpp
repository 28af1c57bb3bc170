/*
 * Carries one hour's counters to and from JSON under the same three keys in both directions; a
 * count missing from the input makes the read fail instead of standing for zero.
 */
#include "tallomar/engine/HourStats.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

HourStats HourStats::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return HourStats{
        .eligibleSeconds = required<qint64>(object, "eligibleSeconds"),
        .impressions = required<qint64>(object, "impressions"),
        .clicks = required<qint64>(object, "clicks"),
    };
}

nlohmann::json HourStats::toJson() const
{
    using namespace strict;
    Json object = Json::object();
    put(object, "eligibleSeconds", eligibleSeconds);
    put(object, "impressions", impressions);
    put(object, "clicks", clicks);
    return object;
}

} // namespace tallomar
