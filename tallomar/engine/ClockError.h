#pragma once

#include "tallomar/engine/ErrorBody.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace tallomar {

// A session request the server refused: any status outside 200–299, or 0 for a reply that
// is not HTTP. The session clock acts on the status and the error body's fields.
class ClockError : public std::runtime_error {
public:
    ClockError(int status, const ErrorBody& body);

    int status;
    QString message; // the body's "error", else "error <status>"
    std::optional<QString> code;
    std::optional<qint64> retryAfter;
    std::optional<qint64> expectedAbove;
    std::optional<qint64> impressionsCompleted;
    std::optional<qint64> balanceMicros;
};

} // namespace tallomar
