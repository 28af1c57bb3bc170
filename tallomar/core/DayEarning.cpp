/*
 * Converts one day of earnings to and from JSON, with the date carried as a number.
 */
#include "tallomar/core/DayEarning.h"

#include "platform/ReferenceDate.h"
#include "tallomar/core/StrictJson.h"

namespace tallomar {

DayEarning DayEarning::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return DayEarning{
        .dayKey = required<QString>(object, "dayKey"),
        .date = requiredReferenceDate(object, "date"),
        .impressions = required<qint64>(object, "impressions"),
        .amountUSD = required<double>(object, "amountUSD"),
    };
}

nlohmann::json DayEarning::toJson() const
{
    using namespace strict;
    Json object = Json::object();
    put(object, "dayKey", dayKey);
    // Must use the same epoch as the read above: 2001-01-02 00:00 UTC is written as 86400, which a
    // Unix-time reader would place in 1970.
    put(object, "date", platform::secondsSinceReferenceDate(date));
    put(object, "impressions", impressions);
    put(object, "amountUSD", amountUSD);
    return object;
}

} // namespace tallomar
