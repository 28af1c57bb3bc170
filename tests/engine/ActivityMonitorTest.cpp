/*
 * Decides whether a present user is recognised as such, by driving fake sources of input, session,
 * display and power. A test sets fields on the fakes and then asks the monitor, which sees the new
 * values without being rebuilt. Sleep is different: it arrives as notices through the power fake,
 * so the monitor has to remember it between questions. The other tests cover the idle threshold,
 * the fallback between two idle sources, and the monitor's lifetime against that of its sources.
 */
#include "platform/sim/FakeDisplayPower.h"
#include "platform/sim/FakeInputIdle.h"
#include "platform/sim/FakePowerEvents.h"
#include "platform/sim/FakeSessionState.h"
#include "support/TestConfig.h"
#include "tallomar/engine/ActivityMonitor.h"

#include <cmath>
#include <gtest/gtest.h>

using tallomar::ActivityMonitor;
using tallomar::IneligibilityReason;
using Status = ActivityMonitor::Status;

namespace {

struct Desktop : testing_support::TestConfig {
    Desktop() : TestConfig("") {}
    platform::sim::FakeInputIdle input;
    platform::sim::FakeSessionState session;
    platform::sim::FakeDisplayPower display;
    platform::sim::FakePowerEvents power;
};

struct ActivityMonitorFixture : ::testing::Test {
    Desktop desktop;
    // Declared after desktop because members are built in order and destroyed in reverse: the
    // monitor gets finished sources and is gone before they are.
    ActivityMonitor monitor{desktop.config, desktop.input, desktop.session, desktop.display, desktop.power};
    int visibilityQuestions = 0;
    bool barVisible = true;

    void SetUp() override
    {
        // Counting the calls shows whether the visibility question was reached at all, which the
        // returned status alone cannot tell.
        monitor.isBarVisible = [this] {
            ++visibilityQuestions;
            return barVisible;
        };
    }
};

Status eligible(double idle) { return Status{true, std::nullopt, idle}; }
Status notEligible(IneligibilityReason reason, double idle) { return Status{false, reason, idle}; }

} // namespace

TEST_F(ActivityMonitorFixture, FirstFailingTestDecidesAndTheLaterOnesAreNotAsked)
{
    using R = IneligibilityReason;
    struct Case {
        const char* what;
        bool asleep;
        std::optional<bool> locked;
        std::optional<bool> onConsole;
        bool displayAsleep;
        bool barVisible;
        double idle;
        Status expected;
        bool visibilityAsked;
    };
    // Several rows fail more than one check, which pins the order: sleep, lock or console,
    // display, bar, idle. The second row is asleep, locked, dark and hidden, yet reports
    // systemAsleep. The bar-hidden row has also been idle for 400 seconds, past the threshold of
    // 300, and still reports barHidden.
    const std::vector<Case> cases{
        {"all clear", false, false, true, false, true, 12, eligible(12), true},
        {"asleep and locked", true, true, true, true, false, 4, notEligible(R::systemAsleep, 4), false},
        {"asleep while idle keeps the idle time", true, false, true, false, true, 900, notEligible(R::systemAsleep, 900), false},
        {"locked and display asleep", false, true, true, true, false, 0, notEligible(R::screenLocked, 0), false},
        {"another session holds the console", false, false, false, false, true, 1, notEligible(R::screenLocked, 1), false},
        {"session that cannot say", false, std::nullopt, std::nullopt, false, true, 1, eligible(1), true},
        {"display asleep", false, false, true, true, true, 2, notEligible(R::displayAsleep, 2), false},
        {"bar hidden before idle", false, false, true, false, false, 400, notEligible(R::barHidden, 400), true},
        {"idle exactly at the threshold", false, false, true, false, true, 300, notEligible(R::idle, 300), true},
        {"just below the threshold", false, false, true, false, true, 299.9, eligible(299.9), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One monitor serves the whole table, so the sleep state left by the previous row must be
        // set again in both directions.
        if (c.asleep)
            desktop.power.sleep();
        else
            desktop.power.wake();
        desktop.session.locked = c.locked;
        desktop.session.onConsole = c.onConsole;
        desktop.session.consoleReads = 0;
        desktop.display.asleep = c.displayAsleep;
        desktop.input.displayServerSeconds = c.idle;
        barVisible = c.barVisible;
        visibilityQuestions = 0;

        EXPECT_EQ(monitor.currentStatus(), c.expected);
        EXPECT_EQ(visibilityQuestions, c.visibilityAsked ? 1 : 0);
        // An empty optional is not equal to true, so the row with an unknown lock state skips this
        // check. A known lock settles the answer before the console is read.
        if (c.locked == true) {
            EXPECT_EQ(desktop.session.consoleReads, 0);
        }
    }
}

TEST(ActivityMonitor, IdleThresholdIsTwentySecondsInFastMode)
{
    Desktop desktop;
    desktop.environment.set("TALLOMAR_FAST", "1");
    ActivityMonitor monitor(desktop.config, desktop.input, desktop.session, desktop.display, desktop.power);

    // The threshold itself already counts as idle: 20 fails and 19.9 passes, the same inclusive
    // edge as 300 in normal mode.
    desktop.input.displayServerSeconds = 20;
    EXPECT_EQ(monitor.currentStatus(), notEligible(IneligibilityReason::idle, 20));
    desktop.input.displayServerSeconds = 19.9;
    EXPECT_EQ(monitor.currentStatus(), eligible(19.9));
}

TEST(ActivityMonitor, UnwiredVisibilityPasses)
{
    Desktop desktop;
    ActivityMonitor monitor(desktop.config, desktop.input, desktop.session, desktop.display, desktop.power);
    // A callback that was not assigned and one that was cleared must both let the check pass. The
    // fakes keep their defaults here, so those defaults have to describe a present user.
    EXPECT_TRUE(monitor.currentStatus().isEligible);
    monitor.isBarVisible = nullptr;
    EXPECT_TRUE(monitor.currentStatus().isEligible);
}

TEST(ActivityMonitor, IdleTimeFallsBackToTheInputSystemThenZero)
{
    const double nan = std::nan("");
    struct Case {
        std::optional<double> displayServer;
        std::optional<double> inputSystem;
        double expected;
    };
    // Zero is a real reading and ends the search, so {0, 7} gives 0, while {-1, 7} moves on to 7.
    // NaN has its own rows because it compares false with any number, and a plain test for
    // negative values would let it through.
    const std::vector<Case> cases{
        {42.5, 7, 42.5},
        {0, 7, 0},
        {-1, 7, 7},
        {nan, 7, 7},
        {std::nullopt, 7, 7},
        {-1, std::nullopt, 0},
        {std::nullopt, -3, 0},
        {nan, nan, 0},
    };
    platform::sim::FakeInputIdle input;
    for (const auto& c : cases) {
        input.displayServerSeconds = c.displayServer;
        input.inputSystemSeconds = c.inputSystem;
        EXPECT_EQ(ActivityMonitor::systemIdleSeconds(input), c.expected)
            << c.displayServer.value_or(-99) << " / " << c.inputSystem.value_or(-99);
    }
}

TEST_F(ActivityMonitorFixture, SleepLastsFromTheSleepNoticeToTheWakeNotice)
{
    desktop.power.wake(); // a wake without a sleep changes nothing
    EXPECT_FALSE(monitor.systemIsAsleep());
    desktop.power.sleep();
    EXPECT_TRUE(monitor.systemIsAsleep());
    EXPECT_EQ(monitor.currentStatus().reason, IneligibilityReason::systemAsleep);
    desktop.power.wake();
    EXPECT_FALSE(monitor.systemIsAsleep());
    EXPECT_TRUE(monitor.currentStatus().isEligible);
}

TEST(ActivityMonitor, NoticesAfterTheMonitorIsGoneAreHarmless)
{
    Desktop desktop;
    {
        // The inner block destroys the monitor while its power source lives on. The notices below
        // then pass if nothing reaches the dead object; there is no value to compare.
        ActivityMonitor monitor(desktop.config, desktop.input, desktop.session, desktop.display, desktop.power);
    }
    desktop.power.sleep();
    desktop.power.wake();
}
