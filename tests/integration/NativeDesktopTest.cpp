/*
 * Builds the whole native desktop beside a tray watcher hosted by the test, then exercises several
 * of its services in one process to show that they work together.
 */
#include "FakeStatusNotifierWatcher.h"
#include "platform/native/Desktop.h"

#include <QTest>
#include <gtest/gtest.h>

// Every facility of the session at once, each built on the ones it reads.
TEST(NativeDesktop, ComposesTheSessionsFacilities)
{
    // Must be running before the desktop makes its tray item.
    HostedStatusNotifierWatcher tray;
    ASSERT_TRUE(tray.start());
    platform::native::Desktop desktop("tallomar-test");
    platform::DesktopServices services = desktop.services();
    ASSERT_FALSE(services.displays.displays().empty());
    EXPECT_TRUE(services.windowList.windows().has_value());
    const auto panel = services.panels.createPanel();
    panel->setFrame(platform::Rect{10, 10, 100, 30});
    panel->orderFront();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(services.appearance.menuBarScheme(), platform::Appearance::Scheme::light) << "no portal on this bus";
    services.statusItem.setVisible(true);
    // The tray's answer comes through the event loop, which has to keep turning while the test
    // waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return services.statusItem.isVisible(); }, 5000)) << "once the tray answers";
    EXPECT_TRUE(desktop.loginItem.path().endsWith("/autostart/tallomar.desktop"));
}
