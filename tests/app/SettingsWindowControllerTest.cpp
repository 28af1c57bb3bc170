/*
 * Checks that the settings window is built once, on the first request, and that its switches
 * follow the system. Each test gives the controller a factory for the view, drives showSettings
 * and looks at the window and view the controller exposes.
 */
#include "panel/SettingsWorld.h"
#include "tallomar/app/SettingsWindowController.h"

#include "ui/Host.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tallomar;

TEST(SettingsWindowController, OneWindowHoweverOftenItIsAskedFor)
{
    SettingsWorld world;
    int built = 0;
    int activations = 0;
    SettingsWindowController settings(
        [&] {
            ++built;
            return world.makeView();
        },
        world.clock, world.scheduler, world.reduceMotion);
    // Activation is wanted on every request, also while the window is open: three showSettings
    // calls give three activations but one build.
    settings.activate = [&] { ++activations; };
    EXPECT_EQ(settings.window(), nullptr);

    settings.showSettings();
    ui::Host* window = settings.window();
    ASSERT_NE(window, nullptr);
    SettingsView* view = settings.view();
    EXPECT_EQ(window->windowTitle(), "Ajustes");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QSizeF(window->size()), window->fittingSize().toSize());

    // Off its first place, the window would betray a reopening that positions it anew.
    window->move(window->pos() + QPoint(30, 20));
    const QPoint moved = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());
    settings.showSettings();
    settings.showSettings();

    EXPECT_EQ(built, 1);
    EXPECT_EQ(settings.window(), window);
    EXPECT_EQ(settings.view(), view);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), moved);
    EXPECT_EQ(activations, 3);
}

TEST(SettingsWindowController, AnyWindowBecomingKeyRereadsTheSystemSwitches)
{
    SettingsWorld world;
    SettingsWindowController settings([&] { return world.makeView(); }, world.clock, world.scheduler,
                                      world.reduceMotion);
    settings.showSettings();
    EXPECT_FALSE(settings.view()->content().launchAtLogin.on);

    world.loginItem.current = platform::LoginItem::Status::enabled;
    world.updates.automaticDownloads = true;
    // This widget has no tie to the controller, so only the change of active window can bring the
    // new values into the view.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(settings.view()->content().launchAtLogin.on);
    EXPECT_TRUE(settings.view()->content().autoUpdate.on);
}
