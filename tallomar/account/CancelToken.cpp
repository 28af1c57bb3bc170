/*
 * Parks one sleeping coroutine at a time: a sleep stores its handle and sets a timer, wake()
 * resumes it, and abandon() destroys it instead.
 */
#include "tallomar/account/CancelToken.h"

#include <utility>

namespace tallomar {

void CancelToken::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    if (sleeper_)
        timer_ = scheduler_.after(0, [this] { wake(); });
}

void CancelToken::abandon()
{
    cancelled_ = true;
    timer_.reset();
    if (auto sleeper = std::exchange(sleeper_, {}))
        sleeper.destroy();
}

void CancelToken::Sleep::await_suspend(std::coroutine_handle<> waiting)
{
    token_.sleeper_ = waiting;
    token_.timer_ = token_.scheduler_.after(seconds_, [token = &token_] { token->wake(); });
}

void CancelToken::wake()
{
    // Emptied before resuming, because the task may go straight into its next sleep and store a
    // new handle here.
    if (auto sleeper = std::exchange(sleeper_, {}))
        sleeper.resume();
}

} // namespace tallomar
