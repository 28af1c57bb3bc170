#pragma once

#include "tallomar/core/DecodeError.h"

#include <nlohmann/json.hpp>
#include <string>

namespace testing_support {

// The key a record's strict decoding failed on, "" for the value itself, or "ok".
template <typename Record> std::string decodeFailure(const nlohmann::json& json)
{
    try {
        Record::fromJson(json);
        return "ok";
    } catch (const tallomar::DecodeError& error) {
        return error.key();
    }
}

} // namespace testing_support
