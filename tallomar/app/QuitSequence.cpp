#include "tallomar/app/QuitSequence.h"

#include "platform/Scheduler.h"

#include <csignal>

namespace tallomar {

QuitSequence::QuitSequence(platform::Scheduler& scheduler, Steps steps)
    : scheduler_(scheduler), steps_(std::move(steps))
{
}

void QuitSequence::request()
{
    if (started_)
        exitOnce();
    else
        start();
}

void QuitSequence::requestBySignal(int signal)
{
    if (signal == SIGINT)
        request();
    else if (!started_)
        start();
}

void QuitSequence::start()
{
    started_ = true;
    steps_.shutDown();
    if (!steps_.isSending()) {
        exitOnce();
        return;
    }
    check_ = scheduler_.every(checkSeconds, [this] {
        if (!steps_.isSending())
            exitOnce();
    });
    bound_ = scheduler_.after(waitBoundSeconds, [this] { exitOnce(); });
}

void QuitSequence::exitOnce()
{
    // Stopped, not dropped: this may run inside one of them.
    for (const platform::TimerHandle* timer : {&check_, &bound_})
        if (*timer)
            (*timer)->cancel();
    if (exited_)
        return;
    exited_ = true;
    steps_.exit();
}

} // namespace tallomar
