#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/SimDesktop.h"
#include "support/StderrLines.h"
#include "support/TestConfig.h"
#include "tallomar/menubar/OverlayBarController.h"
#include "tallomar/menubar/OverlayBarRoot.h"
#include "tallomar/menubar/placement/PillPlacementLogic.h"
#include "tallomar/menubar/placement/PillPlacementState.h"
#include "tallomar/menubar/views/MenuBarView.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using platform::Rect;
using platform::sim::SimDisplays;
using tallomar::OverlayBarController;
using tallomar::OverlayBarRoot;
using tallomar::PillPlacement;
using tallomar::PillState;
using Mode = OverlayBarController::Mode;
namespace logic = tallomar::PillPlacementLogic;

namespace {

constexpr double itemLength = 220;
// The built-in display's area right of the notch starts here; its menu bar is 32 high.
constexpr double notchEdge = (1512.0 - 185) / 2 + 185;
constexpr double barBottom = 982 - 32;

struct Told {
    bool drawsPill;
    bool acceptsInput;
    bool reservesSpace;
    bool operator==(const Told&) const = default;
};

// The controller on the simulated Mac, wired as the application wires it, on fake time.
struct Overlay {
    testing_support::TestConfig settings;
    platform::sim::SimDesktop desktop;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    tallomar::PillPlacementState placement;
    QTimeZone zone = QTimeZone::utc();
    OverlayBarController controller{{.desktop = desktop.services(),
                                     .clock = clock,
                                     .scheduler = scheduler,
                                     .config = settings.config,
                                     .placementState = placement,
                                     .currentZone = [this] { return zone; }}};
    std::vector<Told> told;
    int secondaryClicks = 0;

    Overlay()
    {
        controller.matchItem = [](const std::vector<Rect>& frames, const Rect& screen) {
            return logic::matchItem(frames, itemLength, {screen});
        };
        controller.configureStatusItem = [this](bool draws, bool accepts, bool reserves) {
            told.push_back({draws, accepts, reserves});
        };
        controller.onSecondaryClick = [this] { ++secondaryClicks; };
        controller.presentationInputs = [] {
            tallomar::PresentationInputs inputs;
            inputs.signedIn = true;
            return inputs;
        };
    }

    // The item takes its place in the bar as it stands, then the sampling starts.
    void start()
    {
        desktop.statusItem.setLength(itemLength);
        controller.start();
        QCoreApplication::processEvents();
    }
    // Sampling steps of the poll timer.
    void samples(int count)
    {
        for (int i = 0; i < count; ++i)
            scheduler.advance(OverlayBarController::pollSeconds);
        QCoreApplication::processEvents();
    }
    // The engine's once-a-second question.
    bool accountingAnswer()
    {
        controller.evaluate(false);
        return placement.takeAccountingAnswer();
    }
    platform::sim::SimPanel& panel() { return *desktop.panels.panels().at(0); }
    OverlayBarRoot& root() { return *static_cast<OverlayBarRoot*>(panel().content()); }
};

} // namespace

TEST(OverlayBarController, BesideANotchWithRoomThePanelDrawsTheAttachedPill)
{
    Overlay overlay;
    overlay.start();
    overlay.samples(1);
    EXPECT_EQ(overlay.placement.placement(), PillPlacement::unknown) << "two equal samples do not settle";
    EXPECT_EQ(overlay.controller.mode(), Mode::hidden);
    overlay.samples(1);

    EXPECT_EQ(overlay.placement.placement(), PillPlacement::normal);
    EXPECT_EQ(overlay.controller.mode(), Mode::notch);
    EXPECT_TRUE(overlay.panel().isVisible());
    EXPECT_TRUE(overlay.root().isAttachedToNotch());
    EXPECT_EQ(overlay.panel().frame(), (Rect{notchEdge - 10, barBottom, 246, 32}));
    EXPECT_EQ(overlay.controller.anchorScreenRect(), (Rect{notchEdge, barBottom, 236, 32}));
    EXPECT_EQ(overlay.panel().level(), platform::Panel::Level::popUpMenu);
    EXPECT_FALSE(overlay.root().drawsBar) << "the Mac's menu bar lies behind the pill";
    // The item stays empty and leaves the clicks to the pill.
    EXPECT_EQ(overlay.told.back(), (Told{false, false, true}));

    EXPECT_FALSE(overlay.accountingAnswer()) << "the samples before settling were denied";
    EXPECT_TRUE(overlay.accountingAnswer());
    // A sample that finds the pill covered between two ticks costs the next second, even
    // when the pill is in view again at the tick.
    overlay.panel().covered = true;
    overlay.samples(1);
    overlay.panel().covered = false;
    EXPECT_FALSE(overlay.accountingAnswer());
    EXPECT_TRUE(overlay.accountingAnswer());

    // A click on the pill reaches the controller's owner; a right-button release does too.
    int clicks = 0;
    overlay.controller.onClick = [&](platform::PressTime) { ++clicks; };
    QTest::mouseClick(&overlay.root(), Qt::LeftButton);
    QTest::mouseClick(&overlay.root(), Qt::RightButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(overlay.secondaryClicks, 1);
}

TEST(OverlayBarController, AnIconBetweenNotchAndItemDetachesThePillAndCommandLetsClicksThrough)
{
    Overlay overlay;
    overlay.start();
    const int icon = overlay.desktop.menuBar.addItem("Reloj", 40);
    overlay.samples(3);

    EXPECT_EQ(overlay.placement.placement(), PillPlacement::interveningIcon);
    EXPECT_EQ(overlay.controller.mode(), Mode::notch);
    EXPECT_FALSE(overlay.root().attached);
    // Over the item itself, the whole panel being the pill; the item takes clicks again.
    EXPECT_EQ(overlay.panel().frame(), (Rect{1512 - itemLength, barBottom, 236, 32}));
    EXPECT_EQ(overlay.controller.anchorScreenRect(), overlay.panel().frame());
    EXPECT_EQ(overlay.told.back(), (Told{false, true, true}));
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer());

    auto& keys = overlay.desktop.eventMonitors.modifiers;
    EXPECT_FALSE(overlay.panel().ignoresMouseEvents());
    keys.command = true;
    overlay.scheduler.advance(OverlayBarController::passThroughPollSeconds);
    EXPECT_TRUE(overlay.panel().ignoresMouseEvents());
    keys.command = false;
    keys.control = true;
    overlay.scheduler.advance(OverlayBarController::passThroughPollSeconds);
    EXPECT_FALSE(overlay.panel().ignoresMouseEvents()) << "only Command lets clicks through";

    // With the icon gone the pill joins the notch again and Command passes nothing through.
    overlay.desktop.menuBar.removeItem(icon);
    overlay.samples(3);
    EXPECT_EQ(overlay.placement.placement(), PillPlacement::normal);
    EXPECT_TRUE(overlay.root().attached);
    keys.command = true;
    overlay.scheduler.advance(OverlayBarController::passThroughPollSeconds);
    EXPECT_FALSE(overlay.panel().ignoresMouseEvents());
}

TEST(OverlayBarController, AFullMenuBarAsksForRoomBesideTheNotchAndEarnsNothing)
{
    Overlay overlay;
    overlay.desktop.menuBar.fill(25, 30); // the item lands left of the notch
    overlay.start();
    overlay.samples(2);

    EXPECT_EQ(overlay.placement.placement(), PillPlacement::noSpace);
    EXPECT_EQ(overlay.controller.mode(), Mode::notch);
    EXPECT_EQ(overlay.root().state.kind(), PillState::Kind::yellow);
    // Looked at: the yellow pill asking for room, joined to the notch by its black strip.
    overlay.root().resize(overlay.root().sizeHint());
    QDir renders(QCoreApplication::applicationDirPath());
    renders.mkpath("renders");
    EXPECT_TRUE(overlay.root().grab().save(renders.filePath("renders/overlay-no-space.png")));
    EXPECT_EQ(overlay.panel().frame(), (Rect{notchEdge - 10, barBottom, 246, 32}));
    EXPECT_EQ(overlay.told.back(), (Told{false, false, true}));
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer());

    // Room made: the pill settles and earns again.
    for (int item = 1; item <= 25; ++item)
        overlay.desktop.menuBar.removeItem(item);
    overlay.samples(3);
    EXPECT_EQ(overlay.placement.placement(), PillPlacement::normal);
    overlay.accountingAnswer();
    EXPECT_TRUE(overlay.accountingAnswer());
}

TEST(OverlayBarController, ThePointerOnAnotherDisplayHandsThePillToTheStatusItemUntilTheOverlayFollows)
{
    Overlay overlay;
    overlay.desktop.displays.setDisplays(
        {SimDisplays::builtIn14Inch(1), SimDisplays::external(2, Rect{1512, 0, 1920, 1080})});
    overlay.start();
    overlay.samples(2);
    const Rect besideNotch = overlay.panel().frame();
    overlay.told.clear();

    // At the first move, before any sample, the status item draws there.
    overlay.desktop.movePointer({2400, 500});
    EXPECT_EQ(overlay.told, (std::vector<Told>{{true, true, true}}));

    overlay.samples(2);
    EXPECT_EQ(overlay.controller.mode(), Mode::notch);
    EXPECT_EQ(overlay.panel().frame(), besideNotch) << "the overlay keeps its display until the new one settles";
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer()) << "the settled pill is not on the display in use";

    // Floating, centred at the top of the display without a notch, at least 30 high.
    overlay.samples(1);
    EXPECT_EQ(overlay.controller.mode(), Mode::floating);
    EXPECT_EQ(overlay.panel().frame(), (Rect{1512 + 960 - 118, 1080 - 30, 236, 30}));
    EXPECT_EQ(overlay.controller.anchorScreenRect(), overlay.panel().frame());
    EXPECT_EQ(overlay.told.back(), (Told{false, true, true}));
    overlay.accountingAnswer();
    EXPECT_TRUE(overlay.accountingAnswer());

    // A display the desktop cannot number gets no sample and earns nothing.
    platform::Display unnumbered = SimDisplays::external(0, Rect{1512, 0, 1920, 1080});
    unnumbered.number.reset();
    overlay.desktop.displays.setDisplays({SimDisplays::builtIn14Inch(1), unnumbered});
    overlay.samples(1);
    EXPECT_EQ(overlay.told.back(), (Told{true, true, true}));
    EXPECT_FALSE(overlay.accountingAnswer());
}

TEST(OverlayBarController, AHiddenMenuBarKeepsThePillOnlyWhenTheSettingSaysSo)
{
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        Overlay overlay;
        EXPECT_TRUE(overlay.settings.defaults.set("showOverlayWhenMenuBarHidden", show));
        overlay.start();
        overlay.samples(2);

        // A full-screen application hides the menu bar: no menu-bar windows at all.
        platform::Display fullScreen = SimDisplays::builtIn14Inch(1);
        fullScreen.visibleFrame = fullScreen.frame;
        overlay.desktop.displays.setDisplays({fullScreen});
        overlay.samples(3);
        EXPECT_EQ(overlay.placement.placement(), PillPlacement::normal);
        overlay.accountingAnswer();
        if (show) {
            EXPECT_EQ(overlay.controller.mode(), Mode::notch);
            EXPECT_EQ(overlay.panel().frame(), (Rect{notchEdge - 10, barBottom, 246, 32}));
            EXPECT_TRUE(overlay.accountingAnswer());
        } else {
            EXPECT_EQ(overlay.controller.mode(), Mode::hidden);
            EXPECT_FALSE(overlay.panel().isVisible());
            EXPECT_FALSE(overlay.accountingAnswer());
        }
    }
}

TEST(OverlayBarController, AnUnreadableWindowListKeepsOnlyASettledVisiblePill)
{
    Overlay overlay;
    overlay.start();
    overlay.samples(2);
    overlay.accountingAnswer();

    overlay.desktop.windowList.list.reset();
    overlay.samples(5);
    EXPECT_EQ(overlay.placement.placement(), PillPlacement::normal);
    EXPECT_TRUE(overlay.accountingAnswer());
    EXPECT_TRUE(overlay.controller.diagnostic().contains("ítem=ambiguous"));
    overlay.panel().covered = true;
    EXPECT_FALSE(overlay.accountingAnswer());

    Overlay unread;
    unread.desktop.statusItem.setLength(itemLength);
    unread.desktop.windowList.list.reset();
    unread.controller.start();
    unread.samples(5);
    EXPECT_EQ(unread.placement.placement(), PillPlacement::unknown);
    EXPECT_EQ(unread.controller.mode(), Mode::hidden);
    EXPECT_FALSE(unread.accountingAnswer());
    EXPECT_EQ(unread.controller.guideMeasurement(1), tallomar::SpaceGuideMeasurement::unknown());
}

TEST(OverlayBarController, FastModeWritesTheDiagnosticOnlyWhenItChanges)
{
    Overlay overlay;
    overlay.settings.environment.set("TALLOMAR_FAST", "1");
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        overlay.start();
        overlay.samples(4);
    });
    EXPECT_EQ(lines, (QStringList{
                         "[píldora] state=unknown eligible=false ítem=found(1292.0, 950.0, 220.0, 32.0) "
                         "píldora=hidden rect=(0.0, 0.0, 180.0, 30.0)",
                         "[píldora] state=normal eligible=true ítem=found(1292.0, 950.0, 220.0, 32.0) "
                         "píldora=notch rect=(848.5, 950.0, 236.0, 32.0)",
                     }));
}

TEST(OverlayBarController, StopHandsThePillBackToTheStatusItemWithRoomReserved)
{
    Overlay overlay;
    overlay.desktop.displays.setDisplays({SimDisplays::external(2, Rect{0, 0, 1920, 1080})});
    overlay.start();
    overlay.samples(2);
    EXPECT_EQ(overlay.controller.mode(), Mode::floating);
    EXPECT_EQ(overlay.told.back(), (Told{false, true, false})) << "no notch, no room to keep";
    EXPECT_EQ(overlay.controller.guideMeasurement(2).placement, PillPlacement::normal);

    overlay.controller.stop();
    EXPECT_EQ(overlay.controller.mode(), Mode::hidden);
    EXPECT_FALSE(overlay.panel().isVisible());
    EXPECT_EQ(overlay.told.back(), (Told{true, true, true}));
    EXPECT_FALSE(overlay.placement.takeAccountingAnswer());
    const int reads = overlay.desktop.windowList.reads;
    overlay.desktop.movePointer({10, 10});
    overlay.samples(3);
    EXPECT_EQ(overlay.desktop.windowList.reads, reads);
    EXPECT_EQ(overlay.told.back(), (Told{true, true, true}));
}

namespace {

// A Linux desktop as the application finds it: no menu bar of the system's own, one display
// whose top no panel takes, the overlay kept off where the menu bar is hidden.
struct LinuxOverlay : Overlay {
    static constexpr Rect frame{0, 0, 1920, 1080};

    LinuxOverlay()
    {
        desktop.displays.setStatusBarThickness(0);
        desktop.displays.setDisplays({SimDisplays::external(2, frame, 0)});
        EXPECT_TRUE(settings.defaults.set("showOverlayWhenMenuBarHidden", false));
    }

    // A full-screen window over the whole display.
    static platform::WindowList::Window fullScreenFilm()
    {
        platform::WindowList::Window film;
        film.number = 77;
        film.ownerPid = 4001;
        film.bounds = frame;
        film.isOnScreen = true;
        film.isFullScreen = true;
        return film;
    }

    // The desktop's panel along the top, 28 points high.
    static platform::WindowList::Window topPanel()
    {
        platform::WindowList::Window panel;
        panel.number = 78;
        panel.ownerPid = 4002;
        panel.layer = platform::WindowList::dockLayer;
        panel.bounds = Rect{0, 1080 - 28, 1920, 28};
        panel.isOnScreen = true;
        return panel;
    }
};

double luminance(const QColor& color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The greatest contrast of any pixel of the picture to its top-left corner, where the pill's
// surroundings show.
double inkContrast(const QImage& picture)
{
    const QColor ground = picture.pixelColor(0, 0);
    double most = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            most = std::max(most, contrast(picture.pixelColor(x, y), ground));
    return most;
}

} // namespace

TEST(OverlayBarController, WithoutAMenuBarOnlyAFullScreenWindowHidesThePill)
{
    LinuxOverlay overlay;
    overlay.start();
    overlay.samples(2);
    EXPECT_EQ(overlay.controller.mode(), Mode::floating) << "no panel along the top is no hidden menu bar";
    overlay.accountingAnswer();
    EXPECT_TRUE(overlay.accountingAnswer());

    overlay.desktop.windowList.list->push_back(LinuxOverlay::fullScreenFilm());
    overlay.samples(3);
    EXPECT_EQ(overlay.controller.mode(), Mode::hidden);
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer());

    overlay.desktop.windowList.list->back().isFullScreen = false;
    overlay.samples(3);
    EXPECT_EQ(overlay.controller.mode(), Mode::floating);
}

// A desktop's panel along the top is not the pill's to cover: the pill stands below it, and
// what is anchored on the pill (the dropdown, the diagnostic, the visibility test) follows
// where the window manager really put it.
TEST(OverlayBarController, UnderATopPanelThePillStandsBelowItWhereTheWindowManagerPutsIt)
{
    LinuxOverlay overlay;
    overlay.desktop.displays.setDisplays({SimDisplays::external(2, LinuxOverlay::frame, 28)});
    overlay.start();
    overlay.samples(2);
    ASSERT_EQ(overlay.controller.mode(), Mode::floating);
    EXPECT_EQ(overlay.panel().frame(), (Rect{960 - 118, 1080 - 28 - 30, 236, 30}));
    EXPECT_EQ(overlay.controller.anchorScreenRect(), overlay.panel().frame());

    overlay.panel().setWindowManagerShiftY(-27);
    EXPECT_EQ(overlay.controller.anchorScreenRect(), (Rect{960 - 118, 1080 - 28 - 30 - 27, 236, 30}));
    overlay.accountingAnswer();
    EXPECT_TRUE(overlay.accountingAnswer());
    // Put off its display altogether, it is not seen there.
    overlay.panel().setWindowManagerShiftY(2000);
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer());
}

// A panel along the top that comes after the pill, or a display that changes, moves the pill at
// once; whoever moves it, what is anchored on it hears of it.
TEST(OverlayBarController, ThePillMovesWithItsDisplayAndSaysSo)
{
    LinuxOverlay overlay;
    int moves = 0;
    overlay.controller.onPillMoved = [&] { ++moves; };
    overlay.start();
    overlay.samples(2);
    ASSERT_EQ(overlay.panel().frame(), (Rect{960 - 118, 1080 - 30, 236, 30}));
    ASSERT_EQ(moves, 0) << "placed before it was shown";

    overlay.desktop.displays.setDisplays({SimDisplays::external(2, LinuxOverlay::frame, 27)});
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay.panel().frame(), (Rect{960 - 118, 1080 - 27 - 30, 236, 30}));
    EXPECT_EQ(moves, 1);
    overlay.panel().setWindowManagerShiftY(-3);
    EXPECT_EQ(moves, 2);
}

// Kept over full-screen windows, the pill takes the top of the display where a full-screen window
// hides the desktop's panels, and stays below a panel that the window manager keeps in front.
TEST(OverlayBarController, OverAFullScreenWindowThePillTakesTheTopThePanelsLeft)
{
    LinuxOverlay overlay;
    ASSERT_TRUE(overlay.settings.defaults.set("showOverlayWhenMenuBarHidden", true));
    overlay.desktop.displays.setDisplays({SimDisplays::external(2, LinuxOverlay::frame, 28)});
    const platform::WindowList::Window film = LinuxOverlay::fullScreenFilm();
    const platform::WindowList::Window panel = LinuxOverlay::topPanel();
    overlay.start();

    struct Case {
        const char* what;
        std::vector<platform::WindowList::Window> frontToBack;
        double top;
    };
    const Case cases[] = {
        {"no full-screen window", {panel}, 1080 - 28},
        {"a full-screen window over the panel", {film, panel}, 1080},
        {"the panel kept in front of it", {panel, film}, 1080 - 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlay.desktop.windowList.list = c.frontToBack;
        overlay.samples(3);
        ASSERT_EQ(overlay.controller.mode(), Mode::floating);
        EXPECT_EQ(overlay.panel().frame(), (Rect{960 - 118, c.top - 30, 236, 30}));
    }
}

// Not to stay over full screen, the pill lets a full-screen window stand in front of it from its
// first showing on, before any sample tells of one. To stay, it asks to be kept in front; where a
// full-screen window that hides the panels covers it all the same, it stands in front of all
// windows and is seen, until the panels are back in front.
TEST(OverlayBarController, ThePillStandsToFullScreenWindowsAsTheSettingSays)
{
    using Stacking = platform::Panel::FullScreenStacking;
    LinuxOverlay overlay;
    overlay.desktop.displays.setDisplays({SimDisplays::external(2, LinuxOverlay::frame, 28)});
    const platform::WindowList::Window film = LinuxOverlay::fullScreenFilm();
    const platform::WindowList::Window panel = LinuxOverlay::topPanel();
    overlay.desktop.windowList.list = {panel};
    overlay.start();
    ASSERT_EQ(overlay.desktop.panels.panels().size(), 1u);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::behind);
    overlay.samples(2);
    ASSERT_EQ(overlay.controller.mode(), Mode::floating);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::behind);

    ASSERT_TRUE(overlay.settings.defaults.set("showOverlayWhenMenuBarHidden", true));
    overlay.samples(1);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFront);
    overlay.desktop.windowList.list = {film, panel};
    overlay.samples(1);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFront) << "not covered: kept in front as asked";
    overlay.panel().covered = true;
    overlay.samples(1);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFrontOfAll);
    overlay.panel().covered = false;
    overlay.samples(3);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFrontOfAll);
    EXPECT_TRUE(overlay.controller.showsPill());
    overlay.accountingAnswer();
    EXPECT_TRUE(overlay.accountingAnswer());

    overlay.desktop.windowList.list = {panel, film};
    overlay.samples(1);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFront);
    ASSERT_TRUE(overlay.settings.defaults.set("showOverlayWhenMenuBarHidden", false));
    overlay.samples(1);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::behind);
}

// While the session is locked, the pill stands over no full-screen window: it leaves a full-screen
// window that comes during the lock in front of it, and one it stood over when the lock came,
// until the session is unlocked.
TEST(OverlayBarController, WhileTheSessionIsLockedThePillStandsOverNoFullScreenWindow)
{
    using Stacking = platform::Panel::FullScreenStacking;
    LinuxOverlay overlay;
    ASSERT_TRUE(overlay.settings.defaults.set("showOverlayWhenMenuBarHidden", true));
    overlay.desktop.displays.setDisplays({SimDisplays::external(2, LinuxOverlay::frame, 28)});
    const platform::WindowList::Window film = LinuxOverlay::fullScreenFilm();
    const platform::WindowList::Window panel = LinuxOverlay::topPanel();
    overlay.desktop.windowList.list = {panel};
    overlay.start();
    overlay.samples(2);
    ASSERT_EQ(overlay.controller.mode(), Mode::floating);
    ASSERT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFront);

    overlay.desktop.sessionState.locked = true;
    overlay.desktop.windowList.list = {film, panel};
    overlay.panel().covered = true;
    for (int step = 0; step < 5; ++step) {
        overlay.samples(1);
        EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::behind) << "step " << step;
    }

    overlay.desktop.sessionState.locked = false;
    overlay.samples(2);
    ASSERT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFrontOfAll);
    overlay.panel().covered = false;
    overlay.desktop.sessionState.locked = true;
    overlay.samples(1);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::behind) << "back in the window manager's hands";

    overlay.desktop.sessionState.locked = std::nullopt;
    overlay.panel().covered = true;
    overlay.samples(2);
    EXPECT_EQ(overlay.panel().fullScreenStacking(), Stacking::inFrontOfAll) << "a session that cannot say is unlocked";
}

// A pill that the window manager minimizes is back at the next step, and earns again. One that is
// minimized again and again is asked back at once a few times, then ever less often, short as
// or long as the minimizing lasts, the status item standing in while it is away; once the
// minimizing stops it is back within a minute, and back for as long as a placement takes to
// settle, it is asked back at once again.
TEST(OverlayBarController, AMinimizedPillComesBackOrTheStatusItemStandsIn)
{
    LinuxOverlay overlay;
    overlay.start();
    overlay.samples(2);
    ASSERT_TRUE(overlay.controller.showsPill());
    overlay.accountingAnswer();
    ASSERT_TRUE(overlay.accountingAnswer());

    overlay.panel().minimized = true;
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer()) << "not seen while minimized";
    overlay.samples(1);
    EXPECT_FALSE(overlay.panel().isMinimized());
    EXPECT_TRUE(overlay.controller.showsPill());
    overlay.accountingAnswer();
    EXPECT_TRUE(overlay.accountingAnswer());
    overlay.samples(tallomar::PillPlacementStabilizer::samplesToSettle);

    const auto stepsFor = [](double seconds) { return int(std::ceil(seconds / OverlayBarController::pollSeconds)); };
    for (const double minimizingSeconds : {10.0, 600.0}) {
        SCOPED_TRACE(minimizingSeconds);
        const int minimizingSteps = stepsFor(minimizingSeconds);
        const int fronts = overlay.panel().frontOrders();
        int awayWithoutStandIn = 0;
        for (int step = 0; step < minimizingSteps; ++step) {
            overlay.panel().minimized = true;
            overlay.samples(1);
            awayWithoutStandIn += overlay.panel().isMinimized() && overlay.controller.showsPill();
        }
        const int restores = overlay.panel().frontOrders() - fronts;
        EXPECT_GT(restores, OverlayBarController::restoresInARow) << "still asked back";
        EXPECT_LT(restores, minimizingSteps / 4) << "but not at every step";
        EXPECT_EQ(awayWithoutStandIn, 0) << "the status item stands in while it is away";
        EXPECT_EQ(overlay.controller.mode(), Mode::floating);

        overlay.panel().minimized = true;
        int stepsAway = 0;
        while (overlay.panel().isMinimized() && stepsAway < stepsFor(60)) {
            overlay.samples(1);
            ++stepsAway;
        }
        EXPECT_FALSE(overlay.panel().isMinimized()) << "back within a minute of the last minimizing";
        overlay.samples(1);
        EXPECT_TRUE(overlay.controller.showsPill());
        overlay.samples(tallomar::PillPlacementStabilizer::samplesToSettle);
    }

    const int fronts = overlay.panel().frontOrders();
    overlay.panel().minimized = true;
    overlay.samples(1);
    EXPECT_EQ(overlay.panel().frontOrders(), fronts + 1);
    EXPECT_TRUE(overlay.controller.showsPill());
}

// Covered by a window that stays there, the pill gives way to the status item once the cover has
// lasted as long as a placement takes to settle; pop-ups come and go and leave it in place, and
// uncovered it is back at once. Covered by anything, it earns nothing.
TEST(OverlayBarController, APillCoveredForGoodGivesWayToTheStatusItem)
{
    LinuxOverlay overlay;
    overlay.start();
    overlay.samples(2);
    ASSERT_TRUE(overlay.controller.showsPill());

    overlay.panel().covered = true;
    overlay.samples(2);
    EXPECT_TRUE(overlay.controller.showsPill());
    overlay.samples(1);
    EXPECT_FALSE(overlay.controller.showsPill());
    EXPECT_EQ(overlay.controller.mode(), Mode::floating) << "still drawn, so that it is seen again once uncovered";
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer());

    overlay.panel().covered = false;
    overlay.samples(1);
    EXPECT_TRUE(overlay.controller.showsPill());

    overlay.panel().covered = true;
    overlay.panel().coveredByPopUps = true;
    overlay.samples(6);
    EXPECT_TRUE(overlay.controller.showsPill());
    overlay.accountingAnswer();
    EXPECT_FALSE(overlay.accountingAnswer());
}

// Over any wallpaper the pill stands on a strip of menu bar of its own: its picture is opaque,
// the same over a dark and a light wallpaper, and its inks keep their contrast.
TEST(OverlayBarController, WithoutAMenuBarThePillBringsItsStripOfOne)
{
    using platform::Appearance;
    const QColor wallpapers[] = {QColor("#0B1020"), QColor("#F2F2EE")};
    for (const Appearance::Scheme scheme : {Appearance::Scheme::light, Appearance::Scheme::dark}) {
        const bool dark = scheme == Appearance::Scheme::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        LinuxOverlay overlay;
        overlay.controller.menuBarAppearance = [scheme] { return std::optional(scheme); };
        overlay.start();
        overlay.samples(2);
        ASSERT_EQ(overlay.controller.mode(), Mode::floating);
        EXPECT_EQ(overlay.panel().frame(), (Rect{960 - 118, 1080 - 30, 236, 30}));

        overlay.root().resize(overlay.root().sizeHint());
        const QImage pill = overlay.root().grab().toImage().convertToFormat(QImage::Format_ARGB32);
        std::vector<QImage> shown;
        for (const QColor& wallpaper : wallpapers) {
            QImage picture(pill.size(), QImage::Format_RGB32);
            picture.fill(wallpaper);
            QPainter(&picture).drawImage(0, 0, pill);
            shown.push_back(picture);
            QDir renders(QCoreApplication::applicationDirPath());
            renders.mkpath("renders");
            picture.save(renders.filePath(QStringLiteral("renders/overlay-floating-%1-on-%2.png")
                                              .arg(dark ? "dark" : "light", wallpaper.name().mid(1))));
        }
        EXPECT_EQ(shown[0], shown[1]) << "the wallpaper shows through";
        const ui::ColorScheme barScheme = dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
        EXPECT_EQ(shown[0].pixelColor(0, shown[0].height() - 1), tallomar::MenuBarView::barColor(barScheme))
            << "the rounded corner shows the bar";
        for (const QImage& picture : shown)
            EXPECT_GT(inkContrast(picture), 7);
    }
}

TEST(OverlayBarController, ThePillFollowsItsDisplayAsItIsNowAndTheGivenTimeZone)
{
    LinuxOverlay overlay;
    overlay.zone = QTimeZone("Europe/Madrid");
    overlay.controller.presentationInputs = [] {
        tallomar::PresentationInputs inputs;
        inputs.signedIn = true;
        inputs.bar = tallomar::BarState::capped(QDateTime(QDate(2026, 3, 2), QTime(15, 30), Qt::UTC));
        return inputs;
    };
    overlay.start();
    overlay.samples(2);
    EXPECT_EQ(overlay.root().state, PillState::gray(tallomar::Face::c8, "Se reanuda a las 4:30", std::nullopt, true));

    // The display grows: the pill is drawn again at the top centre of the display as it is now.
    overlay.desktop.displays.setDisplays({SimDisplays::external(2, Rect{0, 0, 2560, 1440}, 0)});
    overlay.controller.contentChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay.panel().frame(), (Rect{1280 - 118, 1440 - 30, 236, 30}));
}
