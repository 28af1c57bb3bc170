#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tallomar {

// The user's pause and the automatic one during screen sharing. Lives in memory only: a
// relaunch starts unpaused. `snoozeUntil` is present only while `isSnoozed` is true.
struct PauseState {
    std::optional<QDateTime> snoozeUntil; // none while not snoozed and while snoozed until resumed
    bool isSnoozed = false;
    std::optional<QString> autoPausedBy; // the watched application's display name
    bool userOverrodeAutoPause = false;   // resumed during a detection; holds until it ends

    // Ends a timed snooze once its end has come; a snooze until resumed never expires.
    void expireIfDue(const QDateTime& now);

    friend bool operator==(const PauseState&, const PauseState&) = default;
};

} // namespace tallomar
