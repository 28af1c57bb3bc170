#pragma once

#include "tallomar/core/Ad.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace tallomar {

// The reply to "session/ping".
struct PingResponse {
    qint64 creditedSeconds = 0; // unused, but a reply without it is not a ping reply
    qint64 impressionsCompleted = 0;
    qint64 pendingSeconds = 0;
    qint64 balanceMicros = 0;
    std::optional<Ad> ad; // absent: keep the current one
    bool capped = false;
    qint64 nextPingSeconds = 0;

    // Throws DecodeError.
    static PingResponse fromJson(const nlohmann::json& object);
};

} // namespace tallomar
