#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tallomar {

// The account record of "me". Only ever read from the server; a missing or mistyped required
// field anywhere in it fails the whole record, even one nobody reads.
struct AccountResponse {
    struct User {
        QString id;
        QString email;
        std::optional<QString> displayName;
        std::optional<QString> country;
        std::optional<QString> timezone;
        bool isStudent = false;
        std::optional<QString> institution;
        QString status;
        std::optional<bool> onboarded;

        static User fromJson(const nlohmann::json& object);
    };

    struct Device {
        QString deviceUuid;
        std::optional<QString> marketingName;
        std::optional<QString> chip;
        std::optional<qint64> memoryGb;
        std::optional<QString> osVersion;
        std::optional<QString> appVersion;
        std::optional<QString> lastSeen;

        static Device fromJson(const nlohmann::json& object);
    };

    struct Earnings {
        qint64 balanceMicros = 0;
        qint64 totalImpressions = 0;
        std::optional<bool> payoutsEnabled;

        static Earnings fromJson(const nlohmann::json& object);
    };

    User user;
    std::vector<Device> devices;
    Earnings earnings;

    // Throws DecodeError.
    static AccountResponse fromJson(const nlohmann::json& object);
};

} // namespace tallomar
