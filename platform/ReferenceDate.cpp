/*
 * Converts both ways between QDateTime and seconds from the reference date, by way of Unix
 * milliseconds.
 */
#include "platform/ReferenceDate.h"

#include <QTimeZone>
#include <cmath>

namespace platform {

double secondsSinceReferenceDate(const QDateTime& date)
{
    return date.toMSecsSinceEpoch() / 1000.0 - double(referenceDateUnixSeconds);
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    static const double earliest = secondsSinceReferenceDate(QDate(1, 1, 1).startOfDay(QTimeZone::utc()));
    static const double latest = secondsSinceReferenceDate(QDate(10000, 1, 1).startOfDay(QTimeZone::utc()));
    // Tested before llround, whose result is unspecified for a value qint64 cannot hold.
    if (!std::isfinite(seconds) || seconds < earliest || seconds >= latest)
        return std::nullopt;
    const qint64 msecs = std::llround((seconds + double(referenceDateUnixSeconds)) * 1000.0);
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    // A count 0.0001 s short of `latest` passes the range test, yet rounds up to the first
    // millisecond of year 10000.
    if (date.date().year() > 9999)
        return std::nullopt;
    return date;
}

} // namespace platform
