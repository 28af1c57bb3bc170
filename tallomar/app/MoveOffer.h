#pragma once

#include <QString>
#include <functional>

namespace platform {
class AlertPresenter;
class Clock;
} // namespace platform

namespace tallomar {

// The offer, made before launching goes on, to move the running application folder into the
// user's applications folder: the folder is installed there (a copy of ours standing there goes
// to the trash; anything else of that name stops the move, and the user is told), the new copy
// is started and this folder goes to the trash, with the update's staging folder beside it. Made
// only for a whole application folder of ours (platform::app_folder); any start of an installed
// copy first clears what a move cut short left. It quits no other copy: it runs in the copy
// holding the claim (platform::CopyClaim), where every other start has handed over and ended or
// waits for this one to go; what runs outside the claim, in another session or where no claim
// could be made, is not this copy's to quit. Main thread only.
class MoveOffer {
public:
    struct Settings {
        QString appFolder;   // the running application folder; empty outside one
        QString executable;  // the program, relative to appFolder
        QString home;
        QString dataHome;    // holds the desktop's trash
        // Swaps two folders in one step: the desktop's, required for a move.
        std::function<bool(const QString& a, const QString& b)> exchangeFolders = nullptr;
    };

    MoveOffer(Settings settings, platform::AlertPresenter& alerts, const platform::Clock& clock);

    // Starts a program as a process of its own; empty on success, else why it did not start.
    // Defaults to a detached process that takes over from this copy once it has ended.
    std::function<QString(const QString& program)> start;
    // Ends this process once the new copy runs. Set by whoever composes the application.
    std::function<void()> quit;
    // Whether the process is quitting: a quit may come while the offer waits on the user, and
    // nothing is moved or started after it.
    std::function<bool()> isQuitting = [] { return false; };

    // True when this process is quitting (the installed copy was started, or a quit came while
    // the offer waited): launching must not go on. False when nothing was offered, the user
    // declined or the move failed.
    bool offerMoveToApplications();
    void showMoveFailure(const QString& error);

private:
    Settings settings_;
    platform::AlertPresenter& alerts_;
    const platform::Clock& clock_;
};

} // namespace tallomar
