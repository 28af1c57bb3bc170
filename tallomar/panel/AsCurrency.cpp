#include "tallomar/panel/AsCurrency.h"

#include <unicode/numberformatter.h>

namespace tallomar {

QString asCurrency(double dollars, const QLocale& locale)
{
    const QString prefix = QStringLiteral("US$");
    const int maximumFraction = dollars < 1 ? 4 : 2;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icuLocale)
                                        .precision(icu::number::Precision::minMaxFraction(2, maximumFraction))
                                        .formatDouble(dollars, status)
                                        .toString(status);
    if (U_FAILURE(status) || text.isEmpty())
        return prefix + QStringLiteral("0.00");
    return prefix + QString::fromUtf16(text.getBuffer(), text.length());
}

} // namespace tallomar
