#pragma once

#include "tallomar/core/IneligibilityReason.h"

#include <QMetaObject>
#include <functional>
#include <optional>

namespace platform {
class DisplayPower;
class InputIdle;
class PowerEvents;
class SessionState;
} // namespace platform

namespace tallomar {

class Config;

// May this second count? Tests the signals that depend neither on the server nor on the
// user's pause, in a fixed order, and answers with the first reason found.
class ActivityMonitor final {
public:
    struct Status {
        bool isEligible = true;
        std::optional<IneligibilityReason> reason; // absent exactly when eligible
        double idleSeconds = 0;                    // measured whatever the outcome

        bool operator==(const Status&) const = default;
    };

    ActivityMonitor(const Config& config, const platform::InputIdle& input, const platform::SessionState& session,
                    const platform::DisplayPower& display, platform::PowerEvents& power);
    ~ActivityMonitor();
    ActivityMonitor(const ActivityMonitor&) = delete;
    ActivityMonitor& operator=(const ActivityMonitor&) = delete;

    Status currentStatus();
    bool systemIsAsleep() const { return systemIsAsleep_; }

    // Seconds since the last input: the display server's count, else the input system's, else 0.
    static double systemIdleSeconds(const platform::InputIdle& input);

    // Is the pill really visible to the user now? Asked only when every earlier test passed.
    std::function<bool()> isBarVisible = [] { return true; };

private:
    bool isScreenLocked() const;
    bool isOnConsole() const;

    const Config& config_;
    const platform::InputIdle& input_;
    const platform::SessionState& session_;
    const platform::DisplayPower& display_;
    bool systemIsAsleep_ = false;
    QMetaObject::Connection sleepObserver_;
    QMetaObject::Connection wakeObserver_;
};

} // namespace tallomar
