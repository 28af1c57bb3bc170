/*
 * Reads and writes ISO 8601 times. Parsing checks the shape first, then the calendar, then the
 * offset, and gives none at the first failure. Writing drops the fraction, so a parsed time does
 * not always survive the round trip.
 */
#include "tallomar/core/IsoDate.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace tallomar {

std::optional<QDateTime> parseIsoDate(const QString& text)
{
    // \z is the very end of the text, whereas $ would let a final line break through.
    static const QRegularExpression pattern(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\.[0-9]+)?(?:(Z)|([+-])([0-9]{2}):?([0-9]{2}))\z)");
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (match.captured(8).isEmpty()) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.captured(9) == "-" ? -1 : 1);
    }
    // Qt's own range is narrower: +23:00 passes the check above and fails here.
    const QTimeZone zone(offsetSeconds);
    if (!zone.isValid())
        return std::nullopt;

    QDateTime date(day, time, zone);
    // Added rather than set, because rounding can carry: .9996 becomes 1000 ms, the next second.
    if (const QString fraction = match.captured(7); !fraction.isEmpty())
        date = date.addMSecs(std::llround(("0" + fraction).toDouble() * 1000.0));
    return date.toUTC();
}

QString formatIsoDate(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    QDateTime whole = date.toUTC();
    whole.setTime(QTime(whole.time().hour(), whole.time().minute(), whole.time().second()));
    return whole.toString(Qt::ISODate);
}

} // namespace tallomar
