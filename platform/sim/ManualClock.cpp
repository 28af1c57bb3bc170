/*
 * Wall time is a marked date plus the monotonic seconds passed since the mark, so setting the date
 * leaves the monotonic reading alone.
 */
#include "platform/sim/ManualClock.h"

#include <cmath>

namespace platform::sim {

ManualClock::ManualClock(QDateTime wall) : wallAtMark_(std::move(wall)) {}

QDateTime ManualClock::now() const
{
    const double sinceMark = monotonic_ - monotonicAtMark_;
    return wallAtMark_.addMSecs(std::llround(sinceMark * 1000));
}

void ManualClock::advance(double seconds) { monotonic_ += seconds; }

void ManualClock::setNow(const QDateTime& wall)
{
    wallAtMark_ = wall;
    // Without a new mark, seconds passed before the change would be added to the new date.
    monotonicAtMark_ = monotonic_;
}

} // namespace platform::sim
