/*
 * Amounts are formatted with two explicit locales and then with the default one, to pin the number
 * of decimals, the rounding and the separators.
 */
#include "tallomar/panel/AsCurrency.h"

#include <gtest/gtest.h>

using tallomar::asCurrency;

TEST(AsCurrency, TwoFractionDigitsFromOneUpAndUpToFourBelow)
{
    struct Case {
        double dollars;
        const char* unitedStates;
        const char* germany;
    };
    // Amounts below one are rounded to four digits and then lose trailing zeros down to two:
    // 0.99995 becomes 1.0000 and shows as 1.00. Negative amounts count as below one however large
    // they are, so -1234.56789 keeps four digits.
    const Case cases[] = {
        {12.3456, "US$12.35", "US$12,35"},
        {0.0375, "US$0.0375", "US$0,0375"},
        {0.5, "US$0.50", "US$0,50"},
        {1234.5, "US$1,234.50", "US$1.234,50"},
        {10, "US$10.00", "US$10,00"},
        {1, "US$1.00", "US$1,00"},
        {0.1234, "US$0.1234", "US$0,1234"},
        {0.1, "US$0.10", "US$0,10"},
        {0.99995, "US$1.00", "US$1,00"},
        // Halves (exact in binary) go to the even digit.
        {2.125, "US$2.12", "US$2,12"},
        {2.375, "US$2.38", "US$2,38"},
        {0.00004, "US$0.00", "US$0,00"},
        {-2.5, "US$-2.50", "US$-2,50"},
        {-1234.56789, "US$-1,234.5679", "US$-1.234,5679"},
        {1234567.891, "US$1,234,567.89", "US$1.234.567,89"},
    };
    const QLocale unitedStates(QLocale::English, QLocale::UnitedStates);
    const QLocale germany(QLocale::German, QLocale::Germany);
    for (const Case& c : cases) {
        EXPECT_EQ(asCurrency(c.dollars, unitedStates), QString::fromUtf8(c.unitedStates)) << c.dollars;
        EXPECT_EQ(asCurrency(c.dollars, germany), QString::fromUtf8(c.germany)) << c.dollars;
    }
}

TEST(AsCurrency, FollowsTheDefaultLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QString text = asCurrency(1234.5);
    // The default locale is shared by the whole process, so it is put back as soon as the text is
    // made.
    QLocale::setDefault(previous);
    EXPECT_EQ(text, "US$1234,50"); // Spanish groups only from five digits on
}
