#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tallomar {

// ISO 8601 internet date-time as servers send it: "2025-03-01T10:00:00Z" or with fractional
// seconds ("…:00.250Z"); the zone is required ("Z", "+01:00" or "+0100"). Fractions are kept
// to the millisecond. The result is in UTC.
std::optional<QDateTime> parseIsoDate(const QString& text);

// UTC with whole seconds and "Z": "2025-03-01T10:00:00Z". Empty for an invalid date.
QString formatIsoDate(const QDateTime& date);

} // namespace tallomar
