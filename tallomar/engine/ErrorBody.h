#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tallomar {

// What the earnings server says about a refused request. Every field is optional, and a
// body that does not read as a whole counts as saying nothing at all.
struct ErrorBody {
    std::optional<QString> error;
    std::optional<QString> code;
    std::optional<qint64> retryAfterSeconds;
    std::optional<qint64> expectedAbove;
    std::optional<qint64> impressionsCompleted;
    std::optional<qint64> balanceMicros;

    // Throws DecodeError.
    static ErrorBody fromJson(const nlohmann::json& object);
    // Every field absent when the body is empty, not a JSON object, or has a field of the wrong type.
    static ErrorBody fromReply(const QByteArray& body);

    friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

} // namespace tallomar
