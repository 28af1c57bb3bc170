/*
 * Formats an amount through ICU behind a fixed prefix, keeping one formatter for each pair of
 * locale name and fraction limit.
 */
#include "tallomar/panel/AsCurrency.h"

#include <map>
#include <unicode/numberformatter.h>

namespace tallomar {

namespace {

// Making a formatter costs far more than formatting; the dropdown formats on every frame.
const icu::number::LocalizedNumberFormatter& formatter(const QLocale& locale, int maximumFraction)
{
    static std::map<std::pair<QString, int>, icu::number::LocalizedNumberFormatter> made;
    const auto key = std::pair(locale.name(), maximumFraction);
    auto found = made.find(key);
    if (found == made.end()) {
        const icu::Locale icuLocale(key.first.toUtf8().constData());
        found = made.emplace(key, icu::number::NumberFormatter::withLocale(icuLocale).precision(
                                      icu::number::Precision::minMaxFraction(2, maximumFraction)))
                    .first;
    }
    // Map nodes stay put when others are inserted, so the returned reference remains valid.
    return found->second;
}

} // namespace

QString asCurrency(double dollars, const QLocale& locale)
{
    const QString prefix = QStringLiteral("US$");
    // With a point as separator, 0.5 gives 0.50 and 0.01234 gives 0.0123; negative amounts are
    // below 1 too and get up to 4 digits.
    const int maximumFraction = dollars < 1 ? 4 : 2;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter(locale, maximumFraction).formatDouble(dollars, status).toString(status);
    if (U_FAILURE(status) || text.isEmpty())
        return prefix + QStringLiteral("0.00");
    return prefix + QString::fromUtf16(text.getBuffer(), text.length());
}

} // namespace tallomar
