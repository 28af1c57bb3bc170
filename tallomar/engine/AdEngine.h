#pragma once

#include "platform/Timer.h"
#include "tallomar/core/BarState.h"
#include "tallomar/core/IneligibilityReason.h"
#include "tallomar/engine/ActivityMonitor.h"
#include "tallomar/engine/PauseState.h"
#include "tallomar/engine/PresentationDetector.h"
#include "tallomar/engine/SessionClock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace platform {
class Clock;
class Scheduler;
} // namespace platform

namespace tallomar {

class ActivityProfile;
class Config;
class EarningsStore;
class EventTracker;
class HttpClient;
class Keychain;
class Telemetry;
struct DeviceInfo;

// Once a second: does this second count? Tells the session clock, publishes what the bar
// shows, keeps the user's pause and the automatic one, records the earning flow's usage
// events and hands the impressions the server completes to the earnings and the profile.
// Main thread only. `state`, `pause` and `lastStatus` are published: changed() follows every
// assignment, and `state` is assigned on every tick, so observers hear every second.
class AdEngine final : public QObject {
    Q_OBJECT
public:
    // What the process holds once and the engine uses; all must outlive the engine.
    struct Services {
        const Config& config;
        const DeviceInfo& device;
        const platform::Clock& clock;
        platform::Scheduler& scheduler;
        HttpClient& http;
        Keychain& keychain;
        EventTracker& events;
        Telemetry& telemetry;
        // The user's current time zone, asked at each use; the cap lasts to the end of its hour in it.
        std::function<QTimeZone()> currentZone = [] { return QTimeZone::systemTimeZone(); };
    };

    AdEngine(ActivityMonitor& activity, EarningsStore& earnings, ActivityProfile& profile, Services services,
             QObject* parent = nullptr);
    ~AdEngine() override;

    const BarState& state() const { return state_; }
    const PauseState& pause() const { return pause_; }
    // The activity monitor's answer on the last tick that asked it.
    const ActivityMonitor::Status& lastStatus() const { return lastStatus_; }

    EarningsStore& earnings() const { return earnings_; }
    ActivityProfile& profile() const { return profile_; }
    // Owned here; the launch sequence sets its account callbacks, the engine its onImpressions.
    SessionClock& clock() { return clock_; }
    const SessionClock& clock() const { return clock_; }

    // The bar diagnostics on the fast-mode debug line.
    std::function<QString()> debugBarFrame = [] { return QStringLiteral("n/a"); };
    std::function<bool()> isSignedIn = [] { return true; };
    std::function<bool()> needsOnboarding = [] { return false; };

    // "app_launched", the one-second timer, and one tick at once. Called once.
    void start();
    // Reports the open hour, saves the profile, ends the server session and the timer.
    void stop();
    // After a stop that was taken back (a logout cancelled): the timer and one tick at once, so
    // that a new session starts as after any end. No second "app_launched".
    void restart();

    // Pauses earning for `durationSeconds`, or until resume() without one.
    void snooze(std::optional<double> durationSeconds);
    // Ends a snooze, or else overrides the automatic pause; then ticks at once.
    void resume();
    // The presentation detector's report, called when what it finds changes.
    void setPresentationDetected(const std::optional<PresentationDetector::Detection>& detection);

    // The time left of a timed snooze; none otherwise (also for a snooze until resumed).
    std::optional<QString> snoozeRemainingText() const;
    // Whole minutes rounded up: "0 min", "2 min", "1 h", "1 h 30 min".
    static QString remainingText(double seconds);

Q_SIGNALS:
    void changed();

private:
    void tick();
    // The tick's decision; every path of it ends in tick().
    void decide();
    void resetForAccount();
    void reportIneligible(IneligibilityReason reason);
    void handleImpressions(qint64 count, qint64 balanceMicros);
    void debugDump() const;

    // The end of the calendar hour that holds the cap, while `now` is before it.
    std::optional<QDateTime> capEndAfter(const QDateTime& now) const;
    double progress() const;
    BarState mappedState(const QDateTime& now) const;
    BarState runningState() const;
    QString stateText() const;

    void setState(BarState state);
    void setPause(PauseState pause);
    void setLastStatus(ActivityMonitor::Status status);

    ActivityMonitor& activity_;
    EarningsStore& earnings_;
    ActivityProfile& profile_;
    Services services_;
    SessionClock clock_;

    BarState state_ = BarState::connecting();
    PauseState pause_;
    ActivityMonitor::Status lastStatus_{false, IneligibilityReason::idle, 0};
    platform::TimerHandle timer_;
    // The last second handed to the clock counted, and none that did not count came since.
    bool wasEligible_ = false;
    // The current run of counted seconds has recorded its "impression_start".
    bool runStartRecorded_ = false;
    // Counted seconds that no completed impression has used up yet.
    qint64 uncreditedSeconds_ = 0;
};

} // namespace tallomar
