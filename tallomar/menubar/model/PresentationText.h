#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace tallomar {

// "Se reanuda a la 1:05": the time earning resumes, on a 12-hour clock without a day period,
// read in `timeZone`.
QString resumeText(const QDateTime& date, const QTimeZone& timeZone);

// "hoy" below 1, "mañana" for 1, else "en N días".
QString expiryPhrase(qint64 days);

} // namespace tallomar
