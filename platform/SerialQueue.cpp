/*
 * Runs each queue's jobs on its own thread and counts them twice: per queue for flush() and
 * hasWork(), and across the process for waitForAll(). A job counts as unfinished from its posting
 * until it has returned.
 */
#include "platform/SerialQueue.h"

#include <pthread.h>

namespace platform {
namespace {

// Jobs posted to any queue and not finished yet, for the process's exit.
std::mutex everyQueueMutex;
std::condition_variable everyQueueIdle;
unsigned long long unfinishedEverywhere = 0;

void countPosted()
{
    std::lock_guard lock(everyQueueMutex);
    ++unfinishedEverywhere;
}

void countFinished()
{
    {
        std::lock_guard lock(everyQueueMutex);
        --unfinishedEverywhere;
    }
    everyQueueIdle.notify_all();
}

} // namespace

SerialQueue::SerialQueue(std::string name)
    : name_(std::move(name))
    , thread_([this] { run(); })
{
    // The kernel keeps 15 bytes of a thread's name.
    pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

// run() returns only once the queue is empty, so the join waits for every job still queued.
SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::post(std::function<void()> job)
{
    // Counted before the worker can see the job; otherwise it could finish first and take the
    // unsigned count below zero.
    countPosted();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++posted_;
    }
    wake_.notify_one();
}

void SerialQueue::flush()
{
    std::unique_lock lock(mutex_);
    // Jobs posted later do not lengthen the wait. A job must not flush its own queue: it is itself
    // unfinished, so the wait would never end.
    const auto target = posted_;
    drained_.wait(lock, [&] { return finished_ >= target; });
}

bool SerialQueue::hasWork()
{
    // Never held while a job runs.
    std::lock_guard lock(mutex_);
    return finished_ != posted_;
}

bool SerialQueue::waitForAll(std::chrono::milliseconds bound)
{
    std::unique_lock lock(everyQueueMutex);
    return everyQueueIdle.wait_for(lock, bound, [] { return unfinishedEverywhere == 0; });
}

void SerialQueue::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // Released so that others, and the job itself, can post meanwhile.
        lock.unlock();
        job();
        lock.lock();
        ++finished_;
        drained_.notify_all();
        countFinished();
    }
}

} // namespace platform
