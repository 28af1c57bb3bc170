/*
 * Checks the fake clock and scheduler that let other tests run timers without waiting. Advancing
 * the scheduler moves the clock from one due time to the next and runs each callback there,
 * including coroutines suspended in sleepFor. A timer lives only as long as its handle, and
 * monotonic time is kept apart from the wall clock.
 */
#include "platform/Sleep.h"
#include "platform/sim/ManualScheduler.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using platform::sim::ManualClock;
using platform::sim::ManualScheduler;

TEST(ManualScheduler, FiresInDueOrderWithTheClockAtEachDueTime)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    std::vector<std::pair<std::string, double>> fired;
    auto every = scheduler.every(1.0, [&] { fired.emplace_back("tick", clock.monotonicSeconds()); });
    auto once = scheduler.after(2.5, [&] { fired.emplace_back("once", clock.monotonicSeconds()); });

    scheduler.advance(3.0);

    // A single advance of 3.0 stops at 1.0, 2.0, 2.5 and 3.0, so a timer due exactly at the end
    // still fires.
    const std::vector<std::pair<std::string, double>> expected{
        {"tick", 1.0}, {"tick", 2.0}, {"once", 2.5}, {"tick", 3.0}};
    EXPECT_EQ(fired, expected);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 3.0);
    EXPECT_FALSE(once->isActive());
}

TEST(ManualScheduler, DroppedOrCancelledTimersNeverFire)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int count = 0;
    auto kept = scheduler.every(1.0, [&] { ++count; });
    scheduler.after(0.5, [&] { count += 100; }); // handle dropped at once
    // Declared before the timer is made because the callback captures it by reference and cancels
    // it from inside its own run.
    platform::TimerHandle selfCancelling;
    selfCancelling = scheduler.every(1.0, [&] { selfCancelling->cancel(); count += 10; });

    scheduler.advance(3.0);

    // The kept timer adds 1 three times and the self-cancelling one adds 10 once; a 100 would mean
    // the dropped timer had fired.
    EXPECT_EQ(count, 3 + 10);
    EXPECT_EQ(scheduler.activeCount(), 1);
}

TEST(ManualScheduler, WallClockFollowsAndCanBeSetBack)
{
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    clock.advance(90);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 1, 1), QTime(12, 1, 30), Qt::UTC));
    clock.setNow(QDateTime(QDate(2025, 12, 31), QTime(0, 0), Qt::UTC));
    clock.advance(1);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2025, 12, 31), QTime(0, 0, 1), Qt::UTC));
    // 90 + 1: setting the wall clock back leaves monotonic time untouched.
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 91);
}

namespace {
// The coroutine holds references across its suspensions, so the scheduler, vector and clock must
// outlive the task.
QCoro::Task<> sleepTwice(platform::Scheduler& scheduler, std::vector<double>& woke, const ManualClock& clock)
{
    co_await platform::sleepFor(scheduler, 2);
    woke.push_back(clock.monotonicSeconds());
    co_await platform::sleepFor(scheduler, 3);
    woke.push_back(clock.monotonicSeconds());
}
} // namespace

TEST(ManualScheduler, SleepingTaskWakesOnFakeTime)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    std::vector<double> woke;
    // The task runs at once up to its first sleep, so that sleep is timed from 0.
    auto task = sleepTwice(scheduler, woke, clock);
    scheduler.advance(1.9);
    EXPECT_TRUE(woke.empty());
    // Time goes from 1.9 to 11.9 and covers both sleeps. The second must start when the first
    // ends, at 2, and so wake at 5, not be counted from 11.9.
    scheduler.advance(10);
    EXPECT_EQ(woke, (std::vector<double>{2, 5}));
}
