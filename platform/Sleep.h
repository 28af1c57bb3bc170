#pragma once

#include "platform/Scheduler.h"

#include <coroutine>

namespace platform {

// `co_await sleepFor(scheduler, s)` inside a task; the timer dies with the coroutine frame,
// so a cancelled task never resumes.
class sleepFor {
public:
    sleepFor(Scheduler& scheduler, double seconds) : scheduler_(scheduler), seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        timer_ = scheduler_.after(seconds_, [waiting] { waiting.resume(); });
    }
    void await_resume() noexcept {}

private:
    Scheduler& scheduler_;
    double seconds_;
    TimerHandle timer_;
};

} // namespace platform
