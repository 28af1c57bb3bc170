#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// One worker thread that runs jobs in the order they were posted. Jobs get values, never
// references to main-thread state. Destruction runs what is still queued, then joins.
class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& name() const { return name_; }

    void post(std::function<void()> job);
    // Blocks until every job posted before this call has run.
    void flush();
    // Whether a job posted has not finished yet. Answers at once, whatever the job is doing.
    bool hasWork();

    // Whether every queue of the process has finished what it was given; waits for that at
    // most `bound`. A worker may be stuck for good (a disk that never answers); such a queue
    // can be neither joined nor destroyed under its job, so the process ends without its
    // destructors when this answers false.
    static bool waitForAll(std::chrono::milliseconds bound);
    static bool allIdle() { return waitForAll(std::chrono::milliseconds(0)); }

private:
    void run();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> jobs_;
    unsigned long long posted_ = 0;
    unsigned long long finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace platform
