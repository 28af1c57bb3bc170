#pragma once

#include <QDateTime>

namespace platform {

// Wall time for what users and servers see, monotonic time for intervals.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual double monotonicSeconds() const = 0;
};

} // namespace platform
