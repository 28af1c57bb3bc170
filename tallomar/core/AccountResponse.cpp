/*
 * Turns the server's account JSON into typed records. The outermost read pulls in the user, the
 * list of devices and the earnings, and each of those reads its own fields by key, so one call on
 * the top-level object builds the whole tree. Nothing is returned until every part has been read.
 */
#include "tallomar/core/AccountResponse.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

using namespace strict;

AccountResponse::User AccountResponse::User::fromJson(const nlohmann::json& object)
{
    // Initialisers run in the order written, so with both `email` and `status` missing the throw
    // comes from `email`.
    return User{
        .id = required<QString>(object, "id"),
        .email = required<QString>(object, "email"),
        .displayName = optional<QString>(object, "displayName"),
        .country = optional<QString>(object, "country"),
        .timezone = optional<QString>(object, "timezone"),
        .isStudent = required<bool>(object, "isStudent"),
        .institution = optional<QString>(object, "institution"),
        .status = required<QString>(object, "status"),
        .onboarded = optional<bool>(object, "onboarded"),
    };
}

AccountResponse::Device AccountResponse::Device::fromJson(const nlohmann::json& object)
{
    // Only the identifier is needed; a device that reports nothing else about itself is still
    // listed.
    return Device{
        .deviceUuid = required<QString>(object, "deviceUuid"),
        .marketingName = optional<QString>(object, "marketingName"),
        .chip = optional<QString>(object, "chip"),
        .memoryGb = optional<qint64>(object, "memoryGb"),
        .osVersion = optional<QString>(object, "osVersion"),
        .appVersion = optional<QString>(object, "appVersion"),
        .lastSeen = optional<QString>(object, "lastSeen"),
    };
}

AccountResponse::Earnings AccountResponse::Earnings::fromJson(const nlohmann::json& object)
{
    // An absent `payoutsEnabled` stays none, which callers can tell apart from an explicit false.
    return Earnings{
        .balanceMicros = required<qint64>(object, "balanceMicros"),
        .totalImpressions = required<qint64>(object, "totalImpressions"),
        .payoutsEnabled = optional<bool>(object, "payoutsEnabled"),
    };
}

AccountResponse AccountResponse::fromJson(const nlohmann::json& object)
{
    return AccountResponse{
        .user = required<User>(object, "user"),
        .devices = required<std::vector<Device>>(object, "devices"),
        .earnings = required<Earnings>(object, "earnings"),
    };
}

} // namespace tallomar
