/*
 * Checks how the updater answers its controller and when it lets a downloaded update install. The
 * fake controller plays the update library: it asks for the feed address, reports found updates
 * and hands over an install callback. The updater holds that callback and polls the idle time
 * through the scheduler until the user has been away long enough. Since time moves only through
 * advance(), the minute boundaries can be tested exactly. The consent prompt is tested by itself
 * at the end.
 */
#include "platform/sim/FakeUpdateController.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/TestConfig.h"
#include "tallomar/core/UpdateConsentPrompt.h"
#include "tallomar/core/Updater.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tallomar;
using std::nullopt;

namespace {

// The updater is declared last because its initializer uses the members above; it is also
// destroyed before them. Its idle source reads the field at each call, so a test changes the
// user's idle time by assigning to it.
struct UpdaterFixture : ::testing::Test, testing_support::TestConfig {
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeUpdateController controller;
    double idle = 0;
    int activations = 0;
    Updater updater{[this] { return idle; }, controller, config, scheduler};

    UpdaterFixture() { updater.activate = [this] { ++activations; }; }
};

} // namespace

TEST_F(UpdaterFixture, StartsTheControllerAndAsksForGentleReminders)
{
    // No test calls start: building the updater has already done it.
    EXPECT_EQ(controller.starts, 1);
    EXPECT_EQ(&updater.controller(), &controller);
    EXPECT_TRUE(controller.askGentleReminders());
}

// A secure override replaces the built-in feed; any other address set is refused, and then
// no feed is read at all.
TEST_F(UpdaterFixture, FeedOverrideIsTakenOnlyWhenSecureAndARefusalSaysWhy)
{
    struct Row {
        std::optional<QString> stored;
        std::optional<QString> handedOn;
        bool refused;
    };
    const std::vector<Row> rows{
        {nullopt, nullopt, false},
        {"", nullopt, false},
        {"not a url at all", nullopt, true},
        {"http://updates.example.com/feed.json", nullopt, true},
        {"HTTPS://updates.example.com/feed.json", nullopt, true},
        {"https:", nullopt, true},
        {"https:///feed.json", nullopt, true},
        {"ftp://updates.example.com/feed.json", nullopt, true},
        {"https://updates.example.com/v2/feed.json", "https://updates.example.com/v2/feed.json", false},
        // A stand-in server on this machine.
        {"http://127.0.0.1:8787/v1/updates/feed.json", "http://127.0.0.1:8787/v1/updates/feed.json", false},
        {"http://localhost:8787/feed.json", "http://localhost:8787/feed.json", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.value_or("(unset)").toStdString());
        if (row.stored)
            defaults.set("updateFeedURL", *row.stored);
        else
            defaults.remove("updateFeedURL");
        // The updater is not rebuilt between rows, so the setting has to be read afresh at each
        // question.
        const auto feed = controller.askFeedURL();
        EXPECT_EQ(feed.address, row.handedOn);
        EXPECT_EQ(!feed.refusal.isEmpty(), row.refused);
    }
    // The message must quote the refused address and name the setting, so the reader can find what
    // to change.
    defaults.set("updateFeedURL", QString("http://updates.example.com/feed.json"));
    EXPECT_EQ(controller.askFeedURL().refusal, "No se buscan actualizaciones: la dirección "
                                                "«http://updates.example.com/feed.json» de updateFeedURL no es https "
                                                "ni http a esta máquina.");
}

TEST_F(UpdaterFixture, InstallsAtTheFirstMinutelyCheckThatFindsTheUserAway)
{
    int installs = 0;
    // The user is already away when the report arrives, yet the install waits for the first check,
    // 60 s later.
    idle = 600;
    EXPECT_TRUE(controller.reportInstallOnQuit([&] { ++installs; }));
    scheduler.advance(59.9);
    EXPECT_EQ(installs, 0);
    scheduler.advance(0.1);
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(updater.isWaitingForIdle());
    // Ten more minutes would bring ten more checks if the timer had survived the install.
    scheduler.advance(600);
    EXPECT_EQ(installs, 1);
}

TEST_F(UpdaterFixture, IdleThresholdIsInclusive)
{
    int installs = 0;
    controller.reportInstallOnQuit([&] { ++installs; });
    // One second short of the threshold keeps the callback waiting; at 300 s the next check runs
    // it, and no timer may remain.
    idle = 299;
    scheduler.advance(60);
    EXPECT_EQ(installs, 0);
    EXPECT_TRUE(updater.isWaitingForIdle());
    idle = 300;
    scheduler.advance(60);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(scheduler.activeCount(), 0);
}

TEST_F(UpdaterFixture, ASecondReportReplacesTheFirst)
{
    std::vector<int> calls;
    controller.reportInstallOnQuit([&] { calls.push_back(1); });
    scheduler.advance(30);
    controller.reportInstallOnQuit([&] { calls.push_back(2); });
    // The first report at 0 s was due for a check at 60 s. The second, at 30 s, cancels that timer
    // and starts its own, due at 90 s, so at 60 s nothing runs even with the user away.
    EXPECT_EQ(scheduler.activeCount(), 1);
    idle = 1000;
    scheduler.advance(30); // the first timer would have fired here
    EXPECT_TRUE(calls.empty());
    scheduler.advance(30);
    EXPECT_EQ(calls, std::vector<int>{2});
}

TEST_F(UpdaterFixture, ActivatesOnlyBeforeAnUpdateTheUserDidNotAskFor)
{
    const platform::UpdateRelease release{"2.0.0", QUrl("https://example.com/a.tar"), 10, QByteArray(64, 'x'), ""};
    // The flag says the user asked for the check, in which case the app is not brought forward.
    controller.reportFoundUpdate(release, true);
    EXPECT_EQ(activations, 0);
    controller.reportFoundUpdate(release, false);
    EXPECT_EQ(activations, 1);
}

TEST(UpdateConsentPrompt, AnnouncesEveryAssignment)
{
    UpdateConsentPrompt prompt;
    EXPECT_FALSE(prompt.isDue());
    prompt.onChoose(true); // does nothing until set
    QSignalSpy changed(&prompt, &UpdateConsentPrompt::changed);
    prompt.setDue(true);
    // Repeating the same value still emits, so three assignments give three signals.
    prompt.setDue(true);
    prompt.setDue(false);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(prompt.isDue());
}
