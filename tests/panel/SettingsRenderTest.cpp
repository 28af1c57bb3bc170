// The settings window's content, drawn and checked for what a reader of its sheet would look
// for; scripts/render writes the sheet.

#include "tallomar/panel/AsCurrency.h"
#include "tallomar/panel/SettingsContent.h"
#include "tallomar/core/Theme.h"

#include "menubar/PixelSamples.h"
#include "support/DrawnSheet.h"

#include <gtest/gtest.h>

using namespace tallomar;

TEST(SettingsRender, SignedInWithAnEmail)
{
    // Nothing flips a switch here, so a single handler that does nothing serves all five.
    const auto ignore = [](bool) {};
    const SettingsContent content{
        .signedIn = true,
        .email = QStringLiteral("lucia@example.com"),
        .launchAtLogin = {true, ignore},
        .autoUpdate = {false, ignore},
        .showOverlay = {true, ignore},
        .payoutNotice = {true, ignore},
        .presentationMode = {false, ignore},
        .payoutMinimum = asCurrency(10, QLocale(QLocale::English, QLocale::UnitedStates)),
        .version = QStringLiteral("1.4.0"),
        .onSignOut = [] {},
        .onEditInterests = [] {},
        .onDisable = [] {},
    };
    const testing_support::DrawnView drawn(content.body());
    const QRectF whole = drawn.placed.rect;
    EXPECT_EQ(whole.width(), 420);
    // The point 3, 3 lies in the margin that the next check keeps free of text, so it shows the
    // bare panel colour.
    EXPECT_TRUE(closeColors(colorAt(drawn.picture, 3, 3), Theme::panel()));
    // Taking 22 off each side of the 420 wide sheet leaves 376 across, and a text reaching into
    // the margin fails.
    EXPECT_TRUE(testing_support::textsInside(drawn.texts, whole.adjusted(22, 22, -22, -22)));
    for (const auto& text : drawn.texts)
        EXPECT_TRUE(testing_support::uncut(text));
    // The content carries only the number 1.4.0; the body puts the name before it, so the drawn
    // string is what is looked up.
    for (const QString& shown : {QStringLiteral("lucia@example.com"), QStringLiteral("tallomar 1.4.0"), QStringLiteral("Apagar tallomar")})
        EXPECT_TRUE(testing_support::wholeOnOneLine(testing_support::textIn(drawn.texts, shown)));
    testing_support::keepSheet(drawn.picture, QStringLiteral("settings.png"));
}
