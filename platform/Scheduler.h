#pragma once

#include "platform/Timer.h"

#include <functional>

namespace platform {

// One-shot and repeating timers on the main thread.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual TimerHandle after(double seconds, std::function<void()> action) = 0;
    virtual TimerHandle every(double seconds, std::function<void()> action) = 0;
};

} // namespace platform
