#pragma once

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
