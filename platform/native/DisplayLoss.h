#pragma once

#include <functional>
#include <thread>

namespace platform::native {

// Qt's X11 platform ends the process with exit() from inside the event loop when its
// connection to the display breaks (the X server killed, a session ended without a word), and
// Xlib does the same. While an instance lives, such an exit on the main thread first runs
// `keepLocal`, then ends the process at once with the status it was given: no static
// destructor runs under the threads still at work. One instance at a time.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<void()> keepLocal);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

private:
    static void onExit(int status, void*);

    std::function<void()> keepLocal_;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

} // namespace platform::native
