/*
 * Decodes the answer to a new pairing; both fields are required, so a half-filled value is never
 * returned.
 */
#include "tallomar/account/PairingStart.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

PairingStart PairingStart::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return PairingStart{
        .pairingId = required<QString>(object, "pairingId"),
        .expiresAt = required<QString>(object, "expiresAt"),
    };
}

} // namespace tallomar
