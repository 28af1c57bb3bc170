#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

namespace tallomar {

// One calendar day of earnings; `dayKey` ("yyyy-MM-dd", current time zone) is its identity.
// In JSON all four fields are required and `date` is seconds since 2001-01-01 UTC.
struct DayEarning {
    QString dayKey;
    QDateTime date;
    qint64 impressions = 0;
    double amountUSD = 0;

    // Throws DecodeError.
    static DayEarning fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;

    friend bool operator==(const DayEarning&, const DayEarning&) = default;
};

} // namespace tallomar
