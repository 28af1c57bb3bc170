#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// One worker thread that runs the jobs handed to it one at a time, in the order given.
// Owners keep their worker-side state to jobs on it and hand it copies, never references.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Runs every job already queued, then ends the thread.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    void async(std::function<void()> job);
    // Runs `job` on the worker and returns when it has run. Not from the worker itself.
    void sync(const std::function<void()>& job);
    // Returns once every job queued so far has run. Not from the worker itself.
    void waitForIdle();
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    QString label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace platform
