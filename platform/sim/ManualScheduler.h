#pragma once

#include "platform/Scheduler.h"
#include "platform/sim/ManualClock.h"

#include <memory>
#include <vector>

namespace platform::sim {

// Timers that fire only when a test advances fake time, in due order, with the clock set to
// each timer's due time while it runs.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock& clock) : clock_(clock) {}

    TimerHandle after(double seconds, std::function<void()> action) override;
    TimerHandle every(double seconds, std::function<void()> action) override;

    void advance(double seconds);
    void runDue() { advance(0); }
    int activeCount() const;

    struct Entry;

private:
    TimerHandle add(double seconds, double interval, std::function<void()> action);
    std::shared_ptr<Entry> nextDue(double until) const;

    ManualClock& clock_;
    std::vector<std::shared_ptr<Entry>> entries_;
    unsigned long long nextOrder_ = 0;
};

} // namespace platform::sim
