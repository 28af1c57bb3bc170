#pragma once

#include <QDateTime>
#include <optional>

namespace platform {

// Local snapshots store dates as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateUnixSeconds = 978307200;

double secondsSinceReferenceDate(const QDateTime& date);
// Nothing for a count that is not finite or falls outside the years 1 to 9999, which no
// date text could show and no real snapshot holds.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

} // namespace platform
