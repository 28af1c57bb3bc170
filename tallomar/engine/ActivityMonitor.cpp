/*
 * Turns power events and polled platform sources into one verdict per call of currentStatus. Sleep
 * is remembered between calls in a flag set by signals, while idle time, session and display are
 * read afresh. The checks return early, so their order decides which reason is given when several
 * apply.
 */
#include "tallomar/engine/ActivityMonitor.h"

#include "platform/DisplayPower.h"
#include "platform/InputIdle.h"
#include "platform/PowerEvents.h"
#include "platform/SessionState.h"
#include "tallomar/core/Config.h"

#include <cmath>

namespace tallomar {

namespace {
// A missing, NaN, infinite or negative reading is refused, so systemIdleSeconds moves on to its
// next source.
bool usable(std::optional<double> seconds) { return seconds && std::isfinite(*seconds) && *seconds >= 0; }
} // namespace

ActivityMonitor::ActivityMonitor(const Config& config, const platform::InputIdle& input,
                                 const platform::SessionState& session, const platform::DisplayPower& display,
                                 platform::PowerEvents& power)
    : config_(config), input_(input), session_(session), display_(display)
{
    // The lambda captures this and the connection has no context object, so Qt would not drop it
    // with the monitor; the destructor must disconnect both.
    sleepObserver_ = QObject::connect(&power, &platform::PowerEvents::willSleep, [this] { systemIsAsleep_ = true; });
    wakeObserver_ = QObject::connect(&power, &platform::PowerEvents::didWake, [this] { systemIsAsleep_ = false; });
}

ActivityMonitor::~ActivityMonitor()
{
    QObject::disconnect(sleepObserver_);
    QObject::disconnect(wakeObserver_);
}

double ActivityMonitor::systemIdleSeconds(const platform::InputIdle& input)
{
    if (const auto seconds = input.displayServerIdleSeconds(); usable(seconds))
        return *seconds;
    if (const auto seconds = input.inputSystemIdleSeconds(); usable(seconds))
        return *seconds;
    return 0;
}

// A session that cannot say counts as unlocked and on the console: an unreadable source must
// not stop earning.
bool ActivityMonitor::isScreenLocked() const { return session_.isScreenLocked().value_or(false); }

bool ActivityMonitor::isOnConsole() const { return session_.isOnConsole().value_or(true); }

ActivityMonitor::Status ActivityMonitor::currentStatus()
{
    const double idle = systemIdleSeconds(input_);
    const auto notEligible = [idle](IneligibilityReason reason) { return Status{false, reason, idle}; };

    if (systemIsAsleep_)
        return notEligible(IneligibilityReason::systemAsleep);
    if (isScreenLocked() || !isOnConsole())
        return notEligible(IneligibilityReason::screenLocked);
    if (display_.isMainDisplayAsleep())
        return notEligible(IneligibilityReason::displayAsleep);
    // An empty isBarVisible counts as visible.
    if (isBarVisible && !isBarVisible())
        return notEligible(IneligibilityReason::barHidden);
    // Reaching the threshold is already idle: with 60, 59.9 passes and 60 does not.
    if (idle >= config_.idleThresholdSeconds())
        return notEligible(IneligibilityReason::idle);
    return Status{true, std::nullopt, idle};
}

} // namespace tallomar
