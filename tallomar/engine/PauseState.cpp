/*
 * Ends a timed snooze when a caller passes a time at or past its end.
 */
#include "tallomar/engine/PauseState.h"

namespace tallomar {

void PauseState::expireIfDue(const QDateTime& now)
{
    if (isSnoozed && snoozeUntil && now >= *snoozeUntil) {
        isSnoozed = false;
        snoozeUntil.reset();
    }
}

} // namespace tallomar
