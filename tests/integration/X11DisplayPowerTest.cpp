#include "support/PrivateXServer.h"
#include "platform/native/X11DisplayPower.h"
#include "platform/native/X11InputIdle.h"
#include "platform/native/XConnection.h"
#include "platform/sim/FakePowerEvents.h"
#include "platform/sim/FakeSessionState.h"
#include "support/TestConfig.h"
#include "tallomar/engine/ActivityMonitor.h"

#include <gtest/gtest.h>

using platform::native::XConnection;
using tallomar::ActivityMonitor;
using tallomar::IneligibilityReason;

// The server's own screen saver blanks the screen or cycles its pattern while DPMS stays on and
// no window of anyone's shows on the window list: the display counts as asleep from the first
// tick it is on, and the usual tests decide again once it is off.
TEST(X11DisplayPower, TheServersScreenSaverPutsTheDisplayToSleep)
{
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    const auto x = std::make_shared<XConnection>(server.displayName());
    platform::native::X11DisplayPower displayPower(x);
    platform::native::X11InputIdle input(x);
    platform::sim::FakeSessionState session;
    platform::sim::FakePowerEvents power;
    testing_support::TestConfig settings("");
    ActivityMonitor monitor(settings.config, input, session, displayPower, power);
    monitor.isBarVisible = [] { return true; };

    struct Case {
        const char* what;
        QStringList saver;
        bool asleep;
    };
    const Case cases[] = {
        {"blanking", {"s", "blank"}, true},
        {"its pattern", {"s", "noblank"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server.run("xset", c.saver));
        ASSERT_TRUE(server.run("xset", {"s", "reset"}));
        EXPECT_FALSE(displayPower.isMainDisplayAsleep());
        EXPECT_TRUE(monitor.currentStatus().isEligible);

        ASSERT_TRUE(server.run("xset", {"s", "activate"}));
        EXPECT_TRUE(displayPower.isMainDisplayAsleep());
        const ActivityMonitor::Status whileOn = monitor.currentStatus();
        EXPECT_FALSE(whileOn.isEligible);
        EXPECT_EQ(whileOn.reason, IneligibilityReason::displayAsleep);

        ASSERT_TRUE(server.run("xset", {"s", "reset"}));
        EXPECT_FALSE(displayPower.isMainDisplayAsleep());
        EXPECT_TRUE(monitor.currentStatus().isEligible);
    }
}

TEST(X11DisplayPower, AnUnreachableServerCannotSaySoTheDisplayIsAwake)
{
    platform::native::X11DisplayPower displayPower(std::make_shared<XConnection>(":9999"));
    EXPECT_FALSE(displayPower.isMainDisplayAsleep());
}
