#pragma once

#include "platform/Timer.h"

#include <chrono>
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
//
// A session manager's logout runs the same shut-down and wait, but the process ends only when
// the manager says "die": until then the logout may be cancelled, and then the program goes on.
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
        // Takes the shut-down back: what it stopped runs again.
        std::function<void()> resume;
    };

    QuitSequence(platform::Scheduler& scheduler, Steps steps);

    // After the event loop: the writers get `grace` to finish. One still busy is stuck on its
    // disk: it can neither be joined nor have its objects destroyed under it, so `lastly` runs
    // and the process ends here with `status`, without any destructor. Returns when all finished.
    static void endIfWritersStuck(int status, std::chrono::milliseconds grace, const std::function<void()>& lastly);

    // The user's own request: the menu, Control-Q, the disable confirmation.
    void request();
    // SIGINT is a Control-C at a terminal, the user's own; SIGTERM and SIGHUP come from the
    // system (a logout, a service manager, kill) and never cut the wait short.
    void requestBySignal(int signal);
    // The session manager's save before it ends the session: the shut-down, and `waited` called
    // once the wait is over (at once when it is over already). The process stays until a quit.
    void sessionWillEnd(std::function<void()> waited);
    // The session manager's "die": the process ends, once the wait is over.
    void sessionDies();
    // The session manager cancelled the end: unless a quit was asked, the shut-down is taken back
    // and the program goes on. A manager still waiting is answered now.
    void sessionGoesOn();
    // Whether the shut-down has run, and has not been taken back.
    bool hasStarted() const { return started_; }

private:
    void quit();
    void start();
    bool isWaitOver() const;
    void endWait();
    void stopTimers();
    void tellWaiting();
    void exitOnce();

    platform::Scheduler& scheduler_;
    Steps steps_;
    bool started_ = false;
    // The process is to end once the wait is over.
    bool quitting_ = false;
    bool waitOver_ = false;
    // The user asked again: the server's answers are not awaited any more.
    bool hurried_ = false;
    bool exited_ = false;
    std::vector<std::function<void()>> whenWaited_;
    platform::TimerHandle check_;
    platform::TimerHandle bound_;
};

} // namespace tallomar
