#pragma once

#include <QDateTime>
#include <optional>

namespace tallomar {

// Opens at most once per `interval`; a clock set back re-arms it without opening.
struct ActiveGate {
    double interval = 3600;
    std::optional<QDateTime> last;

    bool shouldEmit(const QDateTime& now);
};

} // namespace tallomar
