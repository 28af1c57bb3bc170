/*
 * Runs the shut-down, then holds the process until pending work finishes or a time limit passes.
 * Quit requests and a session manager's save both lead to start(), which polls isWaitOver() on a
 * timer. endWait() then answers the waiting callbacks, and goes on to exitOnce() only if a quit
 * was asked.
 */
#include "tallomar/app/QuitSequence.h"

#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tallomar {

QuitSequence::QuitSequence(platform::Scheduler& scheduler, Steps steps)
    : scheduler_(scheduler), steps_(std::move(steps))
{
}

void QuitSequence::endIfWritersStuck(int status, std::chrono::milliseconds grace, const std::function<void()>& lastly)
{
    if (platform::SerialQueue::waitForAll(grace))
        return;
    lastly();
    // _Exit flushes no stdio buffers, so it is done by hand.
    std::fflush(nullptr);
    std::_Exit(status);
}

void QuitSequence::request()
{
    if (!quitting_) {
        quit();
        return;
    }
    hurried_ = true;
    if (isWaitOver())
        endWait();
}

void QuitSequence::requestBySignal(int signal)
{
    if (signal == SIGINT)
        request();
    else if (!quitting_)
        quit();
}

void QuitSequence::sessionWillEnd(std::function<void()> waited)
{
    if (exited_ || waitOver_) {
        waited();
        return;
    }
    whenWaited_.push_back(std::move(waited));
    if (!started_)
        start();
}

void QuitSequence::sessionDies()
{
    if (!quitting_)
        quit();
}

void QuitSequence::sessionGoesOn()
{
    if (!started_ || quitting_)
        return;
    stopTimers();
    tellWaiting();
    // Cleared so that a later logout runs the shut-down and the wait afresh.
    started_ = false;
    waitOver_ = false;
    steps_.resume();
}

void QuitSequence::quit()
{
    // Set before start(), which may end the wait at once and exits only if it finds this flag.
    quitting_ = true;
    if (!started_)
        start();
    else if (waitOver_)
        exitOnce();
}

void QuitSequence::start()
{
    started_ = true;
    steps_.shutDown();
    if (isWaitOver()) {
        endWait();
        return;
    }
    check_ = scheduler_.every(checkSeconds, [this] {
        if (isWaitOver())
            endWait();
    });
    // Ends the wait without asking the steps: after 2 seconds, about 40 checks 0.05 apart, pending
    // work is no longer awaited.
    bound_ = scheduler_.after(waitBoundSeconds, [this] { endWait(); });
}

bool QuitSequence::isWaitOver() const { return hurried_ ? !steps_.isSaving() : !steps_.isSending(); }

void QuitSequence::endWait()
{
    stopTimers();
    if (waitOver_ || exited_)
        return;
    waitOver_ = true;
    tellWaiting();
    if (quitting_)
        exitOnce();
}

void QuitSequence::stopTimers()
{
    // Stopped, not dropped: this may run inside one of them.
    for (const platform::TimerHandle* timer : {&check_, &bound_})
        if (*timer)
            (*timer)->cancel();
}

void QuitSequence::tellWaiting()
{
    // The list is emptied first, so a callback that registers another does not alter the vector
    // being walked.
    for (const auto& waited : std::exchange(whenWaited_, {}))
        waited();
}

void QuitSequence::exitOnce()
{
    stopTimers();
    if (exited_)
        return;
    exited_ = true;
    tellWaiting();
    steps_.exit();
}

} // namespace tallomar
