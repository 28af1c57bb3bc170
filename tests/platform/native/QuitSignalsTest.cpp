#include "platform/native/QuitSignals.h"

#include <QTest>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using platform::native::QuitSignals;

namespace {

volatile std::sig_atomic_t earlierHandlerRan = 0;
void earlierHandler(int) { earlierHandlerRan = 1; }

} // namespace

TEST(QuitSignals, EachSignalReachesTheLoopInsteadOfEndingTheProcess)
{
    std::signal(SIGTERM, &earlierHandler);
    {
        std::vector<int> received;
        QuitSignals signals;
        ASSERT_TRUE(signals.isInstalled());
        signals.handOn([&](int signal) { received.push_back(signal); });
        // A second instance would steal the first one's signals.
        EXPECT_FALSE(QuitSignals().isInstalled());

        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
            ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 4; }, 5000));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP, SIGTERM}));
        EXPECT_EQ(earlierHandlerRan, 0);
    }
    // Gone, it hands the signals back.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(earlierHandlerRan, 1);
    std::signal(SIGTERM, SIG_DFL);
}

// Before the loop runs (the process still being put together), what came is handed on when
// asked for, so that a quit before launching is known before the launch.
TEST(QuitSignals, SignalsThatCameBeforeTheLoopRanAreHandedOnWhenAsked)
{
    std::vector<int> received;
    QuitSignals signals;
    ASSERT_TRUE(signals.isInstalled());
    signals.handOn([&](int signal) { received.push_back(signal); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    signals.deliverPending();
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP}));
}

// Before there is anything to shut down (the process not yet its user's one copy), a quit ends
// it at once, as a quit does: with status 0, not as killed by the signal.
TEST(QuitSignals, UntilHandedOnASignalEndsTheProcessWithStatusZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : QuitSignals::handled) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                const QuitSignals signals;
                std::raise(signal);
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
