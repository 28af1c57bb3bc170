#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace tallomar {

// The server's answer to creating a pairing. `expiresAt` stays text; the caller parses it.
struct PairingStart {
    QString pairingId;
    QString expiresAt;

    // Throws DecodeError.
    static PairingStart fromJson(const nlohmann::json& object);
};

} // namespace tallomar
