#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tallomar {

// One look at a pairing. `status` is "connected", "cancelled", "expired" or anything else
// (still waiting); `token` is the user token, once connected. `expiresAt` is the account
// session's expiry, as text.
struct PairingPoll {
    QString status;
    std::optional<QString> token;
    std::optional<QString> expiresAt;
    std::optional<bool> onboarded;

    // Throws DecodeError.
    static PairingPoll fromJson(const nlohmann::json& object);
};

} // namespace tallomar
