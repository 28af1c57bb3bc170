#pragma once

#include <nlohmann/json.hpp>

namespace tallomar {

// The reply to "session/end"; nobody acts on it.
struct EndResponse {
    bool ok = false;

    // Throws DecodeError.
    static EndResponse fromJson(const nlohmann::json& object);
};

} // namespace tallomar
