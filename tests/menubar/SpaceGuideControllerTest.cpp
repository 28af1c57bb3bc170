/*
 * Plays whole runs of the space guide on a simulated Mac. A test fills the menu bar, lists or
 * withholds a settings window, calls openSettings and then moves a manual clock one refresh at a
 * time. The guide calls back into the fixture's measure, which reads the same simulated window
 * list the test has been changing. Outcomes are read from the panel and from whether the scheduler
 * still has work.
 */
#include "tallomar/menubar/SpaceGuideController.h"

#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/SimDesktop.h"
#include "ui/Host.h"

#include "GuideTexts.h"

#include <gtest/gtest.h>

using namespace tallomar;
using platform::Rect;
using platform::WindowList;
using platform::sim::SimMenuBar;

namespace {

constexpr qint64 settingsPid = 4242;
constexpr quint32 settingsWindowNumber = 77;

// The simulated Mac with our status item in its menu bar and the settings program running.
struct SpaceGuide : ::testing::Test {
    // Members initialise in declaration order; the scheduler takes the clock and the guide takes
    // all three, so guide has to stay below them.
    platform::sim::SimDesktop desktop;
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    SpaceGuideController guide{[this](quint32 display) { return measure(display); }, desktop.services(), clock, scheduler};
    std::vector<int> icons;
    int item = 0;

    SpaceGuide()
    {
        desktop.runningApps.apps = {{settingsPid, QStringLiteral("com.apple.systempreferences"), QStringLiteral("System Settings")}};
    }

    // Other apps' icons first: ours, added last, lands left of them and behind the notch
    // once they take too much room.
    void fillBar(int count, bool withItem = true)
    {
        for (int i = 0; i < count; ++i)
            icons.push_back(desktop.menuBar.addItem(QStringLiteral("SystemUIServer"), 28));
        if (withItem)
            item = desktop.menuBar.addItem(QStringLiteral("tallomar"), 220);
    }

    // What the overlay measures on the display: the menu-bar windows and ours among them.
    SpaceGuideMeasurement measure(quint32 number) const
    {
        // The first display is sampled whichever number was asked for; evaluate gets both numbers
        // and reports unknown when they differ. The display needs a number and an area right of
        // the notch, since both are dereferenced below.
        const platform::Display display = desktop.displays.displays().front();
        std::vector<Rect> frames;
        std::optional<Rect> ours;
        for (const WindowList::Window& window : *desktop.windowList.list) {
            if (window.layer != SimMenuBar::statusLevel || !window.bounds)
                continue;
            frames.push_back(*window.bounds);
            // Our frame stays in the list as well as becoming the match, because evaluate calls a
            // found item normal only when the list holds it.
            if (window.ownerName == QStringLiteral("tallomar"))
                ours = window.bounds;
        }
        return SpaceGuideMeasurement::evaluate(number, *display.number, frames,
                                               ours ? ItemMatch::found(*ours) : ItemMatch::missing(),
                                               display.auxiliaryTopRightArea->minX(), display.frame);
    }

    void showSettingsWindow(const Rect& frame, quint32 workspaceNumber = 0)
    {
        WindowList::Window window;
        window.number = settingsWindowNumber;
        window.ownerPid = settingsPid;
        // The name differs from the running app's "System Settings"; the process id is what ties
        // the window to that app.
        window.ownerName = QStringLiteral("Ajustes");
        window.bounds = frame;
        desktop.addWindow(window, workspaceNumber);
    }
    void closeSettingsWindow()
    {
        std::erase_if(*desktop.windowList.list,
                      [](const WindowList::Window& window) { return window.number == settingsWindowNumber; });
    }

    // Needs a panel to exist. After a successful openSettings there is one, even while it is still
    // hidden.
    platform::sim::SimPanel& panel() const { return *desktop.panels.panels().front(); }
    QStringList panelTexts() const
    {
        const auto* host = dynamic_cast<ui::Host*>(panel().content());
        return host ? stringsOf(host->placed()) : QStringList();
    }
    // Within the fixture only the guide is handed the scheduler, so active work there is the
    // guide's refresh.
    bool running() const { return scheduler.activeCount() > 0; }
    void tick() { scheduler.advance(SpaceGuideController::refreshInterval); }
};

const Rect settingsFrame{300, 200, 700, 600};

} // namespace

TEST_F(SpaceGuide, FullBarGuidesUntilThePillSettles)
{
    fillBar(17);
    guide.openSettings(1);
    EXPECT_EQ(desktop.workspace.panelSettingsRequests(), 1);
    EXPECT_TRUE(running());
    EXPECT_FALSE(panel().isVisible());

    scheduler.advance(1);
    showSettingsWindow(settingsFrame);
    tick();
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().level(), platform::Panel::Level::floating);
    EXPECT_TRUE(panel().hasShadow());
    const Rect frame = panel().frame();
    EXPECT_EQ(frame.x, settingsFrame.maxX() + 8);
    EXPECT_EQ(frame.width, 214);
    EXPECT_EQ(frame.maxY(), settingsFrame.maxY()) << "level with the window's top";
    EXPECT_EQ(panelTexts().mid(0, 2), (QStringList{"← Quita íconos en esta lista", "Tus apps siguen abiertas."}));

    desktop.menuBar.removeItem(icons[0]);
    tick();
    // The pill shifts again, so counting starts at the tick after this removal. Two ticks give two
    // equal measurements and the guide still runs; the one after gives the third and ends it.
    desktop.menuBar.removeItem(icons[1]);
    tick();
    tick();
    EXPECT_TRUE(running()) << "the pill settles only on the third equal measurement";
    EXPECT_TRUE(panel().isVisible());
    tick();
    EXPECT_FALSE(running());
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(SpaceGuide, ItemSwitchedOffWithRoomAsksToSwitchItOn)
{
    fillBar(8, false);
    showSettingsWindow(settingsFrame);
    guide.openSettings(1);
    // No tick comes first: with the window already listed, openSettings shows the panel itself.
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panelTexts(), (QStringList{"← Enciende tallomar en esta lista", "Ya hay espacio en tu barra.", "tallomar",
                                         "Falta encender tallomar"}));

    item = desktop.menuBar.addItem(QStringLiteral("tallomar"), 220);
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_FALSE(running());
}

TEST_F(SpaceGuide, PanelGoesLeftWhenNoRoomOnTheRight)
{
    fillBar(17);
    // The window ends at 1412, so a panel on its right would reach 1412 + 8 + 214 = 1634, beyond
    // the display. On the left it starts at 1012 - 8 - 214 = 790, and the arrow points right
    // instead.
    const Rect nearEdge{1012, 200, 400, 600};
    showSettingsWindow(nearEdge);
    guide.openSettings(1);
    EXPECT_EQ(panel().frame().x, nearEdge.minX() - 8 - 214);
    EXPECT_EQ(panelTexts().front(), "Quita íconos en esta lista →");
}

TEST_F(SpaceGuide, PanelStaysInsideTheDisplayHoldingMostOfTheWindow)
{
    using platform::sim::SimDisplays;
    desktop.displays.setDisplays({SimDisplays::builtIn14Inch(1), SimDisplays::external(2, Rect{1512, 0, 1920, 1080})});
    fillBar(17);
    // The window holds 100 points of the built-in display and 1800 of the external one, which
    // spans 1512 to 3432. On the right the panel would end at 3312 + 8 + 214 = 3534, on the left
    // it would start at 1190, so it is held at the external display's left edge.
    const Rect spanning{1412, 200, 1900, 500}; // no room on either side of it
    showSettingsWindow(spanning);
    guide.openSettings(1);
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().frame().x, 1512);
    EXPECT_EQ(panel().frame().maxY(), spanning.maxY());
}

TEST_F(SpaceGuide, EndsWhenTheUserClosesSettingsOrThePanel)
{
    fillBar(17);
    showSettingsWindow(settingsFrame);
    guide.openSettings(1);
    ASSERT_TRUE(panel().isVisible());
    closeSettingsWindow();
    tick();
    EXPECT_FALSE(running());
    EXPECT_FALSE(panel().isVisible());

    showSettingsWindow(settingsFrame);
    guide.openSettings(1);
    ASSERT_TRUE(panel().isVisible());
    const auto* host = dynamic_cast<ui::Host*>(panel().content());
    host->placed().enabledButtons().front()->node->button()->action();
    EXPECT_FALSE(running());
    EXPECT_FALSE(panel().isVisible());
    guide.finish(); // harmless when not running
    EXPECT_FALSE(running());
}

TEST_F(SpaceGuide, GivesUpOnlyWhenNoSettingsWindowIsListed)
{
    fillBar(17);
    guide.openSettings(1);
    // Reaching the limit is not enough: the guide ends at the refresh that comes after it.
    scheduler.advance(SpaceGuideController::giveUpAfter);
    EXPECT_TRUE(running());
    tick();
    EXPECT_FALSE(running());

    showSettingsWindow(settingsFrame, 1); // on another workspace: listed, not on screen
    guide.openSettings(1);
    // A listed window keeps the guide waiting even though it can't be seen, while the panel stays
    // hidden.
    scheduler.advance(30);
    EXPECT_TRUE(running());
    EXPECT_FALSE(panel().isVisible());
    desktop.switchWorkspace(1);
    tick();
    EXPECT_TRUE(panel().isVisible()) << "shows again once the window is visible";
}

TEST_F(SpaceGuide, NothingRunsWhenSettingsCannotOpen)
{
    desktop.workspace.setFailing(true);
    guide.openSettings(1);
    EXPECT_EQ(desktop.workspace.panelSettingsRequests(), 1);
    EXPECT_FALSE(running());
}

TEST_F(SpaceGuide, WithoutADisplayTheAdviceIsUnmeasured)
{
    fillBar(17);
    showSettingsWindow(settingsFrame);
    // Without a display number there is nothing to hand to the measuring callback, so the pill
    // can't be seen to settle and the guide runs on while the window is open.
    guide.openSettings(std::nullopt);
    EXPECT_EQ(panelTexts().last(), "Libera espacio para tallomar");
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_TRUE(running());
}
