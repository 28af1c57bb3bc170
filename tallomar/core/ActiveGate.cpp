/*
 * Decides whether enough time has passed since the last opening.
 */
#include "tallomar/core/ActiveGate.h"

namespace tallomar {

bool ActiveGate::shouldEmit(const QDateTime& now)
{
    if (!last) {
        last = now;
        return true;
    }
    const double elapsed = last->msecsTo(now) / 1000.0;
    if (elapsed < 0) {
        last = now;
        return false;
    }
    if (elapsed >= interval) {
        last = now;
        return true;
    }
    // `last` is left alone, so refused calls do not postpone the next opening.
    return false;
}

} // namespace tallomar
