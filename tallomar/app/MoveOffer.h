#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace platform {
class AlertPresenter;
class Clock;
class RunningApps;
} // namespace platform

namespace tallomar {

// The offer, made before launching goes on, to move the running application folder into the
// user's applications folder: other copies are quit, the folder is installed there (a copy of
// ours standing there goes to the trash; anything else of that name stops the move, and the
// user is told), the new copy is started and this folder goes to the trash, with the update's
// staging folder beside it. Made only for a whole application folder of ours
// (platform::app_folder); any start of an installed copy first clears what a move cut short
// left. Main thread only.
class MoveOffer {
public:
    struct Settings {
        QString appFolder;   // the running application folder; empty outside one
        QString executable;  // the program, relative to appFolder
        QString home;
        QString dataHome;    // holds the desktop's trash
        qint64 ownPid = 0;
        // Swaps two folders in one step: the desktop's, required for a move.
        std::function<bool(const QString& a, const QString& b)> exchangeFolders = nullptr;
    };

    MoveOffer(Settings settings, platform::AlertPresenter& alerts, const platform::RunningApps& runningApps,
              const platform::Clock& clock);

    // Starts a program as a process of its own; empty on success, else why it did not start.
    // Defaults to a detached process that takes over from this copy once it has ended.
    std::function<QString(const QString& program)> start;
    // Ends this process once the new copy runs. Set by whoever composes the application.
    std::function<void()> quit;
    // Whether the process is quitting: a quit may come while the offer waits on the user or on
    // the other copies, and nothing is moved or started after it.
    std::function<bool()> isQuitting = [] { return false; };
    // Asks a process to quit, or forces it. Defaults to SIGTERM and SIGKILL.
    std::function<void(qint64 pid, bool force)> signalProcess;
    // Lets the main thread's events run for a while. Defaults to a local event loop.
    std::function<void(double seconds)> runEventsFor;

    // True when this process is quitting (the installed copy was started, or a quit came while
    // the offer waited): launching must not go on. False when nothing was offered, the user
    // declined or the move failed.
    bool offerMoveToApplications();
    // Asks every other running copy to quit and waits for them, forcing the rest after 5 s;
    // stops waiting, and forces none, once this process is quitting.
    void quitOtherInstances();
    void showMoveFailure(const QString& error);

    static constexpr double quitGraceSeconds = 5;
    static constexpr double waitSliceSeconds = 0.1;

private:
    std::vector<qint64> otherCopies() const;

    Settings settings_;
    platform::AlertPresenter& alerts_;
    const platform::RunningApps& runningApps_;
    const platform::Clock& clock_;
};

} // namespace tallomar
