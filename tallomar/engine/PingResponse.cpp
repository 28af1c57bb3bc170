/*
 * Reads a ping reply field by field into a PingResponse; only the ad may be missing, any other gap
 * throws, so SessionClock gets a whole reply or a failure, never half of one.
 */
#include "tallomar/engine/PingResponse.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

PingResponse PingResponse::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return PingResponse{
        .creditedSeconds = required<qint64>(object, "creditedSeconds"),
        .impressionsCompleted = required<qint64>(object, "impressionsCompleted"),
        .pendingSeconds = required<qint64>(object, "pendingSeconds"),
        .balanceMicros = required<qint64>(object, "balanceMicros"),
        .ad = optional<Ad>(object, "ad"),
        .capped = required<bool>(object, "capped"),
        .nextPingSeconds = required<qint64>(object, "nextPingSeconds"),
    };
}

} // namespace tallomar
