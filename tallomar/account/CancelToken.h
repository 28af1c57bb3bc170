#pragma once

#include "platform/Scheduler.h"

#include <coroutine>

namespace tallomar {

// Shared by a long-running task and its owner. The owner cancels; the task asks after every
// wait. A cancellation cuts a sleep short, but the task wakes on a later scheduler turn, never
// inside cancel(), so the owner finishes what it was doing before the task looks again.
class CancelToken {
public:
    explicit CancelToken(platform::Scheduler& scheduler) : scheduler_(scheduler) {}
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    bool isCancelled() const { return cancelled_; }
    void cancel();
    // For the owner's destructor: cancels without scheduling anything, and a task asleep on
    // this token is ended where it sleeps (its frame destroyed, with what it holds) instead of
    // being woken on a turn that may never come. Only for tasks that nobody awaits; the caller
    // keeps the token alive across the call.
    void abandon();

    class Sleep {
    public:
        Sleep(CancelToken& token, double seconds) : token_(token), seconds_(seconds) {}
        bool await_ready() const noexcept { return token_.cancelled_; }
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const noexcept {}

    private:
        CancelToken& token_;
        double seconds_;
    };
    // `co_await token.sleep(s)`: one sleep at a time.
    Sleep sleep(double seconds) { return Sleep(*this, seconds); }

private:
    void wake();

    platform::Scheduler& scheduler_;
    bool cancelled_ = false;
    std::coroutine_handle<> sleeper_;
    platform::TimerHandle timer_;
};

} // namespace tallomar
