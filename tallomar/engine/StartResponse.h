#pragma once

#include "tallomar/core/Ad.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace tallomar {

// The reply to "session/start".
struct StartResponse {
    QString sessionId;
    Ad ad;
    qint64 pingSeconds = 0;       // from the start until the first ping is due
    qint64 impressionSeconds = 0; // eligible seconds per impression in this session

    // Throws DecodeError.
    static StartResponse fromJson(const nlohmann::json& object);
};

} // namespace tallomar
