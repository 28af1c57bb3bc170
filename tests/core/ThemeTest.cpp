/*
 * Pins the palette to exact values and checks the blending of two colours. Named colours are
 * compared as opaque 8-bit RGB, the two translucent whites by component, and mixed() by the linear
 * formula worked out from the surface colour.
 */
#include "tallomar/core/Theme.h"

#include <gtest/gtest.h>

using tallomar::Theme;

TEST(Theme, EveryNamedColour)
{
    struct Case {
        const QColor& (*member)();
        const char* name;
        QRgb rgb;
    };
    const Case cases[] = {
        {&Theme::panel, "panel", 0x0D111A},       {&Theme::surface, "surface", 0x171C27},
        {&Theme::text, "text", 0xF3F5F9},         {&Theme::muted, "muted", 0x8C96A9},
        {&Theme::faint, "faint", 0x5D6679},       {&Theme::icon, "icon", 0xC5CCD8},
        {&Theme::accent, "accent", 0xA766E8},     {&Theme::accentArea, "accentArea", 0x9447D1},
        {&Theme::tooltip, "tooltip", 0xC9A6F2},   {&Theme::warn, "warn", 0xF2B34B},
        {&Theme::warnInk, "warnInk", 0x241700},   {&Theme::flatGray, "flatGray", 0x9A9DA6},
        {&Theme::lightBarInk, "lightBarInk", 0x1B1B1D}, {&Theme::card, "card", 0x171B25},
        {&Theme::cardTitle, "cardTitle", 0xEBEBF0}, {&Theme::cardText, "cardText", 0x9AA3B5},
        {&Theme::lightInk, "lightInk", 0x1A1A1A},
    };
    for (const Case& c : cases) {
        const QColor& color = c.member();
        // The table leaves alpha out, so full opacity is added: 0x0D111A becomes 0xFF0D111A. A
        // translucent colour with the right RGB would fail.
        EXPECT_EQ(color.rgba(), 0xFF000000u | c.rgb) << c.name;
        // rgba() converts from any colour model, so the spec is checked separately.
        EXPECT_EQ(color.spec(), QColor::Rgb) << c.name;
    }
    EXPECT_FLOAT_EQ(Theme::panel().redF(), 13 / 255.f);
    EXPECT_FLOAT_EQ(Theme::panel().blueF(), 26 / 255.f);

    for (const QColor* white : {&Theme::divider(), &Theme::stroke()}) {
        EXPECT_EQ(white->redF(), 1);
        EXPECT_EQ(white->greenF(), 1);
        EXPECT_EQ(white->blueF(), 1);
    }
    // QColor keeps 16-bit components, so 0.07 is stored rounded; the tolerance is wider than one
    // step of 1/65535.
    EXPECT_NEAR(Theme::divider().alphaF(), 0.07, 1e-4);
    EXPECT_NEAR(Theme::stroke().alphaF(), 0.08, 1e-4);
}

TEST(Theme, MixedBlendsEveryComponentByTheFraction)
{
    using tallomar::mixed;
    const QColor surface = Theme::surface();
    EXPECT_EQ(mixed(surface, Qt::white, 0).rgba(), surface.rgba());
    EXPECT_EQ(mixed(surface, Qt::white, 1).rgba(), QColor(Qt::white).rgba());
    // Surface is 0x171C27, so its red is 0x17 = 23 and its blue 0x27 = 39. Six percent white gives
    // 0.94 * 23 / 255 + 0.06, about 0.145.
    EXPECT_NEAR(mixed(surface, Qt::white, 0.06).redF(), 0.94 * 23 / 255 + 0.06, 1e-4);
    EXPECT_NEAR(mixed(surface, Qt::black, 0.2).blueF(), 0.8 * 39 / 255, 1e-4);
    // Alpha is blended like the other components: halfway from 0 to 1 is 0.5.
    EXPECT_NEAR(mixed(QColor(255, 0, 0, 0), QColor(255, 0, 0, 255), 0.5).alphaF(), 0.5, 1e-4);
    // A colour given in another model is converted first; an invalid one counts as black.
    EXPECT_NEAR(mixed(QColor::fromHsvF(0, 0, 1), Qt::black, 0.5).greenF(), 0.5, 1e-4);
    EXPECT_EQ(mixed(QColor(), Qt::white, 0).rgba(), QColor(Qt::black).rgba());
}
