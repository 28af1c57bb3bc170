/*
 * Decodes a poll answer. Only "status" is required: {"status":"expired"} gives a value whose other
 * three fields are empty.
 */
#include "tallomar/account/PairingPoll.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

PairingPoll PairingPoll::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return PairingPoll{
        .status = required<QString>(object, "status"),
        .token = optional<QString>(object, "token"),
        .expiresAt = optional<QString>(object, "expiresAt"),
        .onboarded = optional<bool>(object, "onboarded"),
    };
}

} // namespace tallomar
