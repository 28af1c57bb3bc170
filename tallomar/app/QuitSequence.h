#pragma once

#include "platform/Timer.h"

#include <functional>

namespace platform {
class Scheduler;
}

namespace tallomar {

// How the application ends, whoever asks (the menu, Control-Q, the disable confirmation, a
// signal): the shut-down runs once, then the requests already on their way get a short while
// to finish, and then the process ends. Asked again by the user meanwhile, it ends at once;
// the system asking again (a logout sends SIGTERM and SIGHUP together) changes nothing.
class QuitSequence {
public:
    static constexpr double waitBoundSeconds = 2;
    static constexpr double checkSeconds = 0.05;

    struct Steps {
        std::function<void()> shutDown;
        // Whether a request is still on its way. Must answer at once: the wait is bounded only
        // while nothing blocks it.
        std::function<bool()> isSending;
        // Ends the event loop, and with it the process.
        std::function<void()> exit;
    };

    QuitSequence(platform::Scheduler& scheduler, Steps steps);

    // The user's own request: the menu, Control-Q, the disable confirmation.
    void request();
    // SIGINT is a Control-C at a terminal, the user's own; SIGTERM and SIGHUP come from the
    // system (a logout, a service manager, kill) and never cut the wait short.
    void requestBySignal(int signal);
    bool hasStarted() const { return started_; }

private:
    void start();
    void exitOnce();

    platform::Scheduler& scheduler_;
    Steps steps_;
    bool started_ = false;
    bool exited_ = false;
    platform::TimerHandle check_;
    platform::TimerHandle bound_;
};

} // namespace tallomar
