/*
 * Words dates and day counts in Spanish for display.
 */
#include "tallomar/menubar/model/PresentationText.h"

namespace tallomar {

QString resumeText(const QDateTime& date, const QTimeZone& timeZone)
{
    const QTime time = date.toTimeZone(timeZone).time();
    // An invalid time counts as 0:00 and so reads "las 12:00".
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    // Hours 0 and 12 both become 12, and 13:05 becomes 1:05, which takes the singular "la".
    int h = hour % 12;
    if (h == 0)
        h = 12;
    return QStringLiteral("Se reanuda a %1 %2:%3")
        .arg(h == 1 ? QStringLiteral("la") : QStringLiteral("las"))
        .arg(h)
        .arg(minute, 2, 10, QLatin1Char('0'));
}

QString expiryPhrase(qint64 days)
{
    if (days < 1)
        return QStringLiteral("hoy");
    if (days == 1)
        return QStringLiteral("mañana");
    return QStringLiteral("en %1 días").arg(days);
}

} // namespace tallomar
