/*
 * Converts a reason to its JSON string and back, using the enum value as the index into one table,
 * so both must keep the same order: capped, the ninth name, has the value 8.
 */
#include "tallomar/core/IneligibilityReason.h"

#include <array>

namespace tallomar {
namespace {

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

IneligibilityReason strict::Codec<IneligibilityReason>::read(const Json& value)
{
    // The string codec deals with values that are not strings; a string outside the table then
    // throws here, so an unknown reason never passes as no reason.
    const auto reason = ineligibilityReasonFromRaw(Codec<QString>::read(value));
    if (!reason)
        throw DecodeError({}, "not an ineligibility reason");
    return *reason;
}

strict::Json strict::Codec<IneligibilityReason>::write(IneligibilityReason value)
{
    return Codec<QString>::write(rawValue(value));
}

} // namespace tallomar
