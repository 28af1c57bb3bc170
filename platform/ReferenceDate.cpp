#include "platform/ReferenceDate.h"

#include <QTimeZone>
#include <cmath>

namespace platform {

double secondsSinceReferenceDate(const QDateTime& date)
{
    return date.toMSecsSinceEpoch() / 1000.0 - double(referenceDateUnixSeconds);
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    const qint64 msecs = std::llround((seconds + double(referenceDateUnixSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

} // namespace platform
