/*
 * Runs actions once or repeatedly from Qt's event loop.
 */
#pragma once

#include "platform/Scheduler.h"

namespace platform {

class QtScheduler final : public Scheduler {
public:
    TimerHandle after(double seconds, std::function<void()> action) override;
    TimerHandle every(double seconds, std::function<void()> action) override;

private:
    // Both calls end here and differ only in `repeating`.
    static TimerHandle start(double seconds, bool repeating, std::function<void()> action);
};

} // namespace platform
