#include "tallomar/app/QuitSequence.h"

#include "platform/Scheduler.h"

#include <csignal>
#include <utility>

namespace tallomar {

QuitSequence::QuitSequence(platform::Scheduler& scheduler, Steps steps)
    : scheduler_(scheduler), steps_(std::move(steps))
{
}

void QuitSequence::request()
{
    if (!started_) {
        start();
        return;
    }
    hurried_ = true;
    if (isWaitOver())
        exitOnce();
}

void QuitSequence::requestBySignal(int signal)
{
    if (signal == SIGINT)
        request();
    else if (!started_)
        start();
}

void QuitSequence::requestBySessionEnd(std::function<void()> waited)
{
    if (exited_) {
        waited();
        return;
    }
    whenWaited_.push_back(std::move(waited));
    if (!started_)
        start();
}

void QuitSequence::start()
{
    started_ = true;
    steps_.shutDown();
    if (isWaitOver()) {
        exitOnce();
        return;
    }
    check_ = scheduler_.every(checkSeconds, [this] {
        if (isWaitOver())
            exitOnce();
    });
    bound_ = scheduler_.after(waitBoundSeconds, [this] { exitOnce(); });
}

bool QuitSequence::isWaitOver() const { return hurried_ ? !steps_.isSaving() : !steps_.isSending(); }

void QuitSequence::exitOnce()
{
    // Stopped, not dropped: this may run inside one of them.
    for (const platform::TimerHandle* timer : {&check_, &bound_})
        if (*timer)
            (*timer)->cancel();
    if (exited_)
        return;
    exited_ = true;
    for (const auto& waited : std::exchange(whenWaited_, {}))
        waited();
    steps_.exit();
}

} // namespace tallomar
