/*
 * Gives a PresentationDetector scripted lists of running apps and windows and checks both ways of
 * asking it. Calling detect() directly tests which window counts; after start(), advancing the
 * scheduler makes it poll, and its onChange calls are gathered in reports. Tests change the lists
 * between advances and count the reads of the window list to learn when it was left alone. An
 * empty optional means that nothing was found.
 */
#include "platform/sim/FakeRunningApps.h"
#include "platform/sim/FakeWindowList.h"
#include "platform/sim/ManualScheduler.h"
#include "support/TestConfig.h"
#include "tallomar/engine/PresentationDetector.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::RunningApps;
using platform::WindowList;
using tallomar::PresentationDetector;
using Detection = PresentationDetector::Detection;

namespace {

// These ids tie the windows in a test to the apps below.
constexpr qint64 zoomPid = 100, slackPid = 200, chromePid = 300, helperPid = 301, sharingPid = 400, editorPid = 500;

// The detector goes by the second field, the identifier. The third is not what it reports: "zoom"
// comes out as "Zoom". Chrome itself is not watched although its helper is, and the editor has no
// identifier at all.
std::vector<RunningApps::App> runningApps()
{
    return {
        {zoomPid, QString("us.zoom.xos"), "zoom"},
        {slackPid, QString("com.tinyspeck.slackmacgap"), "slack"},
        {chromePid, QString("com.google.Chrome"), "Google Chrome"},
        {helperPid, QString("com.google.Chrome.helper"), "Google Chrome Helper"},
        {sharingPid, QString("com.apple.ScreenSharing"), "Screen Sharing"},
        {editorPid, std::nullopt, "editor"},
    };
}

// The defaults are large enough and on screen, so with a layer such as 3 the window qualifies if
// its owner is watched. A test then changes just the property it is about.
WindowList::Window window(qint64 pid, int layer, std::optional<Rect> bounds = Rect{10, 10, 300, 40}, bool onScreen = true)
{
    WindowList::Window w;
    w.ownerPid = pid;
    w.layer = layer;
    w.bounds = bounds;
    w.isOnScreen = onScreen;
    return w;
}

// Members are built in order of declaration: the scheduler needs the clock, and the detector needs
// everything above it.
struct DetectorFixture : ::testing::Test, testing_support::TestConfig {
    DetectorFixture() : TestConfig("") {}
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeRunningApps apps;
    platform::sim::FakeWindowList windows;
    PresentationDetector detector{config, scheduler, apps, windows};
    std::vector<std::optional<Detection>> reports;

    void SetUp() override
    {
        apps.apps = runningApps();
        // Empty findings are stored as well, so a report that a presentation ended can be told
        // from no report at all.
        detector.onChange = [this](const std::optional<Detection>& found) { reports.push_back(found); };
    }
};

} // namespace

TEST_F(DetectorFixture, FirstQualifyingWindowInOrderGivesTheDetection)
{
    const Detection zoom3{"Zoom", "us.zoom.xos", 3};
    struct Case {
        const char* what;
        std::vector<WindowList::Window> list;
        std::optional<Detection> expected;
    };
    WindowList::Window unknownOwner = window(zoomPid, 3);
    unknownOwner.ownerPid.reset();
    // Layer 0 is ordinary and does not count, while 3, 25 and 101 do. The least size is inclusive:
    // 40 by 20 passes, 39 wide or 19 high fails whatever the other side is. Missing bounds do not
    // disqualify a window, but a missing owner does. Position decides between candidates, not
    // layer: Slack at 25 is reported before Zoom at 101 because it comes first. Process 999 is not
    // among the running apps.
    const std::vector<Case> cases{
        {"ordinary windows only", {window(zoomPid, 0), window(zoomPid, 0, Rect{0, 0, 800, 600})}, std::nullopt},
        {"floating window", {window(zoomPid, 3)}, zoom3},
        {"39 points wide", {window(zoomPid, 3, Rect{0, 0, 39, 300})}, std::nullopt},
        {"19 points high", {window(zoomPid, 3, Rect{0, 0, 300, 19})}, std::nullopt},
        {"exactly 40 by 20", {window(zoomPid, 3, Rect{0, 0, 40, 20})}, zoom3},
        {"no bounds", {window(zoomPid, 3, std::nullopt)}, zoom3},
        {"off screen", {window(zoomPid, 3, Rect{0, 0, 300, 40}, false)}, std::nullopt},
        {"owner unknown", {unknownOwner}, std::nullopt},
        {"unwatched and unnamed owners", {window(chromePid, 101), window(editorPid, 3), window(999, 25)}, std::nullopt},
        {"first in the list wins",
         {window(editorPid, 101), window(slackPid, 25), window(zoomPid, 101)},
         Detection{"Slack", "com.tinyspeck.slackmacgap", 25}},
        {"skips a small window for a later one", {window(zoomPid, 101, Rect{0, 0, 20, 20}), window(zoomPid, 3)}, zoom3},
        {"helper reported under its display name", {window(helperPid, 101)}, Detection{"Chrome", "com.google.Chrome.helper", 101}},
        {"system screen sharing", {window(sharingPid, 3)}, Detection{"Compartir pantalla", "com.apple.ScreenSharing", 3}},
    };
    for (const auto& c : cases) {
        windows.list = c.list;
        EXPECT_EQ(detector.detect(), c.expected) << c.what;
    }
}

TEST_F(DetectorFixture, IdentifiersMatchExactly)
{
    // Both windows would qualify by layer and size, so only the upper case and the trailing space
    // can be the reason that nothing is found.
    apps.apps = {{zoomPid, QString("US.ZOOM.XOS"), "zoom"}, {slackPid, QString("com.tinyspeck.slackmacgap "), "slack"}};
    windows.list = std::vector{window(zoomPid, 3), window(slackPid, 3)};
    EXPECT_EQ(detector.detect(), std::nullopt);
}

TEST_F(DetectorFixture, WindowListIsReadOnlyWhileSomethingWatchedRuns)
{
    // The Chrome window floats, but neither app is watched, so the answer is known without reading
    // the list.
    apps.apps = {{chromePid, QString("com.google.Chrome"), "chrome"}, {editorPid, std::nullopt, "editor"}};
    windows.list = std::vector{window(chromePid, 3)};
    EXPECT_EQ(detector.detect(), std::nullopt);
    EXPECT_EQ(windows.reads, 0);

    apps.apps = runningApps();
    windows.list.reset(); // the window server cannot answer
    EXPECT_EQ(detector.detect(), std::nullopt);
    EXPECT_EQ(windows.reads, 1);
}

TEST_F(DetectorFixture, ReportsOnlyChangesEveryTwoSeconds)
{
    const Detection zoom3{"Zoom", "us.zoom.xos", 3};
    windows.list = std::vector{window(zoomPid, 3)};
    // Starting checks at once: the first report arrives before the scheduler has moved.
    detector.start();
    EXPECT_EQ(reports, (std::vector<std::optional<Detection>>{zoom3}));

    scheduler.advance(10);
    // One read at the start and one every two seconds for ten seconds make six. The finding stayed
    // the same, so nothing more was reported.
    EXPECT_EQ(windows.reads, 6);
    EXPECT_EQ(reports.size(), 1u);

    // The same app on another layer is a different Detection, so it is reported at the next poll,
    // after 1.9 + 0.1 seconds and not before.
    windows.list = std::vector{window(zoomPid, 25)};
    scheduler.advance(1.9);
    EXPECT_EQ(reports.size(), 1u);
    scheduler.advance(0.1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back(), (Detection{"Zoom", "us.zoom.xos", 25}));

    windows.list.reset(); // an unreadable list ends the finding
    scheduler.advance(2);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.back(), std::nullopt);
    EXPECT_EQ(detector.lastDetection(), std::nullopt);
    // Two more polls find nothing again, and an empty finding is not repeated either.
    scheduler.advance(4);
    EXPECT_EQ(reports.size(), 3u);

    detector.stop();
    windows.list = std::vector{window(zoomPid, 3)};
    scheduler.advance(10);
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_FALSE(detector.isRunning());
}

TEST_F(DetectorFixture, SwitchedOffReportsNothingOnceAndReadsNothing)
{
    const Detection zoom3{"Zoom", "us.zoom.xos", 3};
    windows.list = std::vector{window(zoomPid, 3)};
    detector.start();
    ASSERT_EQ(reports.size(), 1u);

    ASSERT_TRUE(defaults.set("presentationModeEnabled", false));
    const int readsBefore = windows.reads;
    // One poll notices the setting and reports the end of the Zoom finding.
    scheduler.advance(2);
    EXPECT_EQ(reports, (std::vector<std::optional<Detection>>{zoom3, std::nullopt}));
    // The change to Slack goes unseen while the feature is off: five polls pass without a read or
    // a report.
    windows.list = std::vector{window(slackPid, 101)};
    scheduler.advance(10);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(windows.reads, readsBefore);

    ASSERT_TRUE(defaults.set("presentationModeEnabled", true));
    // Polling went on while the feature was off, so switching it on needs no new start(), and the
    // next poll reports the list as it is now.
    scheduler.advance(2);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.back(), (Detection{"Slack", "com.tinyspeck.slackmacgap", 101}));
}

TEST_F(DetectorFixture, SwitchedOffFromTheStartNeverReports)
{
    ASSERT_TRUE(defaults.set("presentationModeEnabled", false));
    windows.list = std::vector{window(zoomPid, 3)};
    detector.start();
    scheduler.advance(6);
    // Nothing had been found before, so there is no end to report, unlike when the feature is
    // switched off in the middle of a finding.
    EXPECT_TRUE(reports.empty());
}
