/*
 * Pins down two ways of reading a colour text and the test for light colours. colorFromHex is
 * lenient: it trims, drops one "#", wants six characters and reads what hex digits it can, with a
 * fixed blue for other lengths. Ad::color takes only "#" and exactly six hex digits, and otherwise
 * gives the caller's fallback.
 */
#include "tallomar/core/Ad.h"
#include "tallomar/core/Color.h"

#include <gtest/gtest.h>

using namespace tallomar;

namespace {

// Rows using this set the fallback flag, so its value is never compared.
constexpr QRgb fallbackBlue = 0; // marker: expect red 0.1, green 0.3, blue 0.6

// The parts are compared as fractions because 0.1 has no exact 8-bit form: rounded to 26/255 it
// would be 0.102, outside the tolerance.
void expectFallbackBlue(const QColor& color, const QString& text)
{
    EXPECT_NEAR(color.redF(), 0.1, 1e-4) << text.toStdString();
    EXPECT_NEAR(color.greenF(), 0.3, 1e-4) << text.toStdString();
    EXPECT_NEAR(color.blueF(), 0.6, 1e-4) << text.toStdString();
}

} // namespace

TEST(Color, FromHexTexts)
{
    struct Case {
        QString text;
        QRgb expected;
        bool fallback = false;
    };
    // The digits read form one number whose lowest byte is blue, so a scan that stops early shifts
    // the colour: "12zz56" gives 0x12, which is blue 18 with no red or green.
    const std::vector<Case> cases{
        {"#0A84FF", qRgb(10, 132, 255)},
        {"0a84ff", qRgb(10, 132, 255)},
        {"  #0A84FF\n", qRgb(10, 132, 255)},
        {QString::fromUtf8("\u00A0#0A84FF\u2028"), qRgb(10, 132, 255)}, // Unicode white space
        {"#FFF", fallbackBlue, true},
        {"", fallbackBlue, true},
        {"#FFAA0080", fallbackBlue, true},
        {"##ABCDE", qRgb(0, 0, 0)},       // one "#" dropped; the scan reads no digit
        {"#12zz56", qRgb(0, 0, 18)},      // digits up to the first other character
        {"zz0000", qRgb(0, 0, 0)},
        {"0x1234", qRgb(0, 0x12, 0x34)},  // the scanner's "0x" prefix
        {"# 12345", qRgb(0x01, 0x23, 0x45)}, // the scanner skips leading blanks
        // Six characters as the user sees them, seven UTF-16 units: "e" + combining accent.
        {QString::fromUtf8("e\u0301ABCDE"), qRgb(0, 0, 0x0e)},
        {QString::fromUtf8("#\U0001F600ABCDE"), qRgb(0, 0, 0)}, // an emoji counts as one
    };
    for (const auto& c : cases) {
        const QColor color = colorFromHex(c.text);
        EXPECT_EQ(color.spec(), QColor::Rgb) << c.text.toStdString();
        EXPECT_EQ(color.alphaF(), 1.0f) << c.text.toStdString();
        if (c.fallback)
            expectFallbackBlue(color, c.text);
        else
            EXPECT_EQ(color.rgb(), c.expected) << c.text.toStdString();
    }
}

TEST(Color, IsLightAboveSixTenths)
{
    // The noted values fit weights of 0.299, 0.587 and 0.114: F2B34B is 242, 179 and 75, about 186
    // of 255. The limit itself is not light: 0x99 is 153/255, exactly 0.6, and 0x9A is the first
    // grey above it.
    const std::vector<std::pair<QColor, bool>> cases{
        {colorFromHex("#FFFFFF"), true},
        {colorFromHex("#F2B34B"), true},  // 0.729
        {colorFromHex("#A766E8"), false}, // 0.534
        {colorFromHex("#000000"), false},
        {colorFromHex("#999999"), false}, // exactly 0.6
        {colorFromHex("#9A9A9A"), true},
        {QColor::fromHsvF(0, 0, 1), true}, // converted to RGB first
        {QColor(), false},                 // cannot be converted: black
    };
    for (const auto& [color, light] : cases)
        EXPECT_EQ(isLight(color), light) << color.name().toStdString();
}

TEST(Color, AdColorTakesOnlyStrictTexts)
{
    // No text in the table spells this colour, so getting it back proves the fallback was taken.
    const QColor fallback(1, 2, 3);
    const std::vector<std::pair<std::optional<QString>, QColor>> cases{
        {std::nullopt, fallback},
        {" #FFFFFF", fallback},
        {"#FFFFFF ", fallback},
        {"FFFFFF", fallback},
        {"#FFF", fallback},
        {"#FFFFFG", fallback},
        {"#fFfFfF", QColor(255, 255, 255)},
        {"#0A84FF", QColor(10, 132, 255)},
    };
    for (const auto& [hex, expected] : cases)
        EXPECT_EQ(Ad::color(hex, fallback), expected) << hex.value_or("(none)").toStdString();

    Ad ad;
    EXPECT_EQ(ad.buttonBgColor(), std::nullopt);
    ad.buttonBgHex = "#FFF";
    // A malformed text counts as no colour, just like an absent one.
    EXPECT_EQ(ad.buttonBgColor(), std::nullopt);
    ad.buttonBgHex = "#0A84FF";
    EXPECT_EQ(ad.buttonBgColor(), QColor(10, 132, 255));
}
