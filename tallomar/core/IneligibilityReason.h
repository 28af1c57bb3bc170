#pragma once

#include "tallomar/core/StrictJson.h"

#include <QString>
#include <optional>

namespace tallomar {

// Why a second does not count. The raw value is the case name.
enum class IneligibilityReason {
    idle,
    screenLocked,
    displayAsleep,
    systemAsleep,
    barHidden,
    offline,
    virtualMac,
    needsOnboarding,
    capped,
};

QString rawValue(IneligibilityReason reason);
// Exactly the nine raw values, case-sensitive; anything else gives none.
std::optional<IneligibilityReason> ineligibilityReasonFromRaw(const QString& raw);

// In JSON a reason is one string, its raw value; any other value fails.
template <> struct strict::Codec<IneligibilityReason> {
    static IneligibilityReason read(const Json& value);
    static Json write(IneligibilityReason value);
};

} // namespace tallomar
