#pragma once

#include "platform/Timer.h"

#include <QObject>
#include <functional>

namespace platform {
class Scheduler;
class UpdateController;
} // namespace platform

namespace tallomar {

class Config;

// The application's side of the update framework: the feed override from the user defaults
// (one that is refused stops the checks and says why), installing a waiting update once the
// user is away, gentle reminders, and bringing the application forward before an update it did
// not ask for is shown.
class Updater final : public QObject {
public:
    // Answers the controller's questions from here on, and starts it.
    Updater(std::function<double()> idleSeconds, platform::UpdateController& controller, const Config& config,
            platform::Scheduler& scheduler, QObject* parent = nullptr);

    // Brings the application and its windows in front of the active one; set by whoever composes.
    std::function<void()> activate = [] {};

    platform::UpdateController& controller() const { return controller_; }
    bool isWaitingForIdle() const { return bool(idleTimer_); }

    static constexpr double idleCheckSeconds = 60;

private:
    void installWhenIdle(std::function<void()> install);

    std::function<double()> idleSeconds_;
    platform::UpdateController& controller_;
    const Config& config_;
    platform::Scheduler& scheduler_;
    platform::TimerHandle idleTimer_;
};

} // namespace tallomar
