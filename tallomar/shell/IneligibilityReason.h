#pragma once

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

} // namespace tallomar
