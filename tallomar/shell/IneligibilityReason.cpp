/*
 * Maps reasons to their text and back through one table indexed by the enum's numeric value, so
 * both must keep the same order.
 */
#include "tallomar/shell/IneligibilityReason.h"

#include <array>

namespace tallomar {
namespace {

// virtualMac, for example, has value 6 and finds its text at index 6.
constexpr std::array<const char*, 9> rawValues{
    "idle", "screenLocked", "displayAsleep", "systemAsleep", "barHidden",
    "offline", "virtualMac", "needsOnboarding", "capped",
};

} // namespace

QString rawValue(IneligibilityReason reason) { return QString::fromLatin1(rawValues.at(std::size_t(reason))); }

std::optional<IneligibilityReason> ineligibilityReasonFromRaw(const QString& raw)
{
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (raw == QLatin1String(rawValues[i]))
            return IneligibilityReason(i);
    }
    return std::nullopt;
}

} // namespace tallomar
