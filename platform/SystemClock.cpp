#include "platform/SystemClock.h"

namespace platform {

SystemClock::SystemClock() { started_.start(); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

double SystemClock::monotonicSeconds() const { return started_.nsecsElapsed() / 1e9; }

} // namespace platform
