#pragma once

#include <QDateTime>

namespace platform {

// Local snapshots store dates as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateUnixSeconds = 978307200;

double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

} // namespace platform
