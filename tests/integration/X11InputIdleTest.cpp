/*
 * Checks that the idle time read from an X server grows without input, drops after a key press,
 * and is absent when the server cannot be reached.
 */
#include "support/PrivateXServer.h"
#include "platform/native/X11InputIdle.h"
#include "platform/native/XConnection.h"
#include "tallomar/engine/ActivityMonitor.h"

#include <QThread>
#include <gtest/gtest.h>

using platform::native::X11InputIdle;
using platform::native::XConnection;

TEST(X11InputIdle, GrowsWithoutInputAndRestartsOnInput)
{
    // A server of its own keeps input from elsewhere from restarting the count.
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    X11InputIdle idle(std::make_shared<XConnection>(server.displayName()));

    ASSERT_TRUE(server.run("xdotool", {"mousemove", "40", "40"}));
    const auto first = idle.displayServerIdleSeconds();
    ASSERT_TRUE(first.has_value());
    QThread::msleep(300); // the server counts real time; nothing else moves it
    const auto later = idle.displayServerIdleSeconds();
    ASSERT_TRUE(later.has_value());
    // The bound is 50 ms below the sleep, as slack for timing.
    EXPECT_GE(*later, *first + 0.25);

    ASSERT_TRUE(server.run("xdotool", {"key", "shift"}));
    const auto afterKey = idle.displayServerIdleSeconds();
    ASSERT_TRUE(afterKey.has_value());
    // The count had passed 0.25 s, so a smaller value shows that the key restarted it.
    EXPECT_LT(*afterKey, *later);
    EXPECT_GE(*afterKey, 0.0);
    EXPECT_GE(tallomar::ActivityMonitor::systemIdleSeconds(idle), *afterKey);
}

TEST(X11InputIdle, UnreachableServerCannotSay)
{
    X11InputIdle idle(std::make_shared<XConnection>(":9999"));
    EXPECT_EQ(idle.displayServerIdleSeconds(), std::nullopt);
}
