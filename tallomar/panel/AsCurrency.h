#pragma once

#include <QLocale>
#include <QString>

namespace tallomar {

// "US$" and a dollar amount with the locale's separators: 2 fraction digits, up to 4 below 1,
// rounded half-even. "US$0.00" when the amount cannot be formatted.
QString asCurrency(double dollars, const QLocale& locale = QLocale());

} // namespace tallomar
