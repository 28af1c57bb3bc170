#pragma once

#include <QtGlobal>
#include <nlohmann/json.hpp>

namespace tallomar {

// Activity counted in one hour. In JSON all three fields are required.
struct HourStats {
    qint64 eligibleSeconds = 0;
    qint64 impressions = 0;
    qint64 clicks = 0;

    bool isEmpty() const { return eligibleSeconds == 0 && impressions == 0 && clicks == 0; }

    // Throws DecodeError.
    static HourStats fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;

    friend bool operator==(const HourStats&, const HourStats&) = default;
};

} // namespace tallomar
