#pragma once

#include "platform/Timer.h"

#include <functional>
#include <vector>

namespace platform {
class Scheduler;
}

namespace tallomar {

// How the application ends, whoever asks (the menu, Control-Q, the disable confirmation, a
// signal, the session manager): the shut-down runs once, then the requests already on their
// way and the saves it started get a short while to finish, and then the process ends. Asked
// again by the user meanwhile, it waits no more for the server, only for the saves; the
// system asking again (a logout sends SIGTERM and SIGHUP together) changes nothing.
class QuitSequence {
public:
    static constexpr double waitBoundSeconds = 2;
    static constexpr double checkSeconds = 0.05;

    struct Steps {
        std::function<void()> shutDown;
        // Whether a request is still on its way or a save still being written. Must answer at
        // once: the wait is bounded only while nothing blocks it.
        std::function<bool()> isSending;
        // Whether a save is still being written. Must answer at once.
        std::function<bool()> isSaving;
        // Ends the event loop, and with it the process.
        std::function<void()> exit;
    };

    QuitSequence(platform::Scheduler& scheduler, Steps steps);

    // The user's own request: the menu, Control-Q, the disable confirmation.
    void request();
    // SIGINT is a Control-C at a terminal, the user's own; SIGTERM and SIGHUP come from the
    // system (a logout, a service manager, kill) and never cut the wait short.
    void requestBySignal(int signal);
    // The desktop session ends; its manager goes on once `waited` is called, which is when the
    // wait is over, right before the exit.
    void requestBySessionEnd(std::function<void()> waited);
    bool hasStarted() const { return started_; }

private:
    void start();
    bool isWaitOver() const;
    void exitOnce();

    platform::Scheduler& scheduler_;
    Steps steps_;
    bool started_ = false;
    // The user asked again: the server's answers are not awaited any more.
    bool hurried_ = false;
    bool exited_ = false;
    std::vector<std::function<void()>> whenWaited_;
    platform::TimerHandle check_;
    platform::TimerHandle bound_;
};

} // namespace tallomar
