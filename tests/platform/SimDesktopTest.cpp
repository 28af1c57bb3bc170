#include "platform/sim/SimDesktop.h"
#include "tallomar/menubar/placement/PillPlacementLogic.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using platform::Rect;
using platform::WindowList;
using platform::sim::SimDesktop;
using platform::sim::SimDisplays;
using platform::sim::SimMenuBar;
using tallomar::ItemMatch;
using tallomar::ListedWindow;
using tallomar::PillPlacement;
namespace logic = tallomar::PillPlacementLogic;

namespace {

// The window list as the placement logic reads it.
std::vector<ListedWindow> listed(const WindowList& list)
{
    std::vector<ListedWindow> result;
    for (const WindowList::Window& w : list.windows().value_or(std::vector<WindowList::Window>{}))
        result.push_back({w.number, w.ownerPid.value_or(0), w.ownerName, w.layer, w.bounds.value_or(Rect{}), w.isOnScreen});
    return result;
}

WindowList::Window appWindow(quint32 number, const QString& owner, const Rect& bounds, int layer = WindowList::normalLayer)
{
    WindowList::Window window;
    window.number = number;
    window.ownerName = owner;
    window.layer = layer;
    window.bounds = bounds;
    return window;
}

PillPlacement placementOn(SimDesktop& desktop, std::size_t index)
{
    const platform::Display display = desktop.displays.displays().at(index);
    const auto frames = logic::statusFrames(listed(desktop.windowList), SimMenuBar::statusLevel, display.frame);
    const ItemMatch match = logic::matchItem(frames, logic::pillWidth, {display.frame});
    std::optional<double> edge;
    if (display.auxiliaryTopRightArea)
        edge = display.auxiliaryTopRightArea->minX();
    return logic::measure(*display.number, display.frame, edge, display.topSafeAreaInset, frames, match, std::nullopt,
                          frames.empty(), true)
        .sample.placement;
}

} // namespace

TEST(SimDesktop, ScriptedMenuBarFeedsThePlacementLogic)
{
    SimDesktop desktop;
    desktop.displays.setDisplays({SimDisplays::builtIn14Inch(1), SimDisplays::external(2, Rect{1512, 0, 1920, 1080})});
    desktop.addWindow(appWindow(7, "Editor", Rect{100, 100, 800, 600}));
    desktop.addWindow(appWindow(8, "Aviso", Rect{0, 0, 50, 50}, WindowList::popUpLayer));
    desktop.menuBar.fill(5, 30);
    const int item = desktop.menuBar.addItem("tallomar", logic::pillWidth);

    // Right to left from each display's right edge, as high as its menu bar; the pop-up stays
    // in front of the bars and the application window behind them.
    const auto windows = *desktop.windowList.windows();
    ASSERT_EQ(windows.size(), 2u + 2 * 6);
    EXPECT_EQ(windows.front().number, 8u);
    EXPECT_EQ(windows.back().number, 7u);
    const auto itemWindow = [&](std::size_t index) {
        const auto number = SimMenuBar::windowNumber(item, index);
        return *std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.number == number; });
    };
    EXPECT_EQ(itemWindow(0).bounds, (Rect{1512 - 150 - 236, 982 - 32, 236, 32}));
    EXPECT_EQ(itemWindow(1).bounds, (Rect{3432 - 150 - 236, 1080 - 24, 236, 24}));
    EXPECT_EQ(itemWindow(0).layer, SimMenuBar::statusLevel);

    EXPECT_EQ(placementOn(desktop, 0), PillPlacement::normal);
    EXPECT_EQ(placementOn(desktop, 1), PillPlacement::normal);

    // Items that fill the bar right of the notch push ours behind it.
    desktop.menuBar.removeItem(item);
    desktop.menuBar.fill(15, 30);
    const int late = desktop.menuBar.addItem("tallomar", logic::pillWidth);
    EXPECT_EQ(placementOn(desktop, 0), PillPlacement::noSpace);
    EXPECT_EQ(placementOn(desktop, 1), PillPlacement::normal);

    // An item of no length has no window.
    desktop.menuBar.setWidth(late, 0);
    EXPECT_EQ(desktop.windowList.windows()->size(), 2u + 2 * 20);

    // A display change moves the bars with it.
    desktop.displays.setDisplays({SimDisplays::builtIn14Inch(1)});
    EXPECT_EQ(desktop.windowList.windows()->size(), 2u + 20);
}

TEST(SimDesktop, PanelsFollowWorkspacesAndWhatCoversThem)
{
    SimDesktop desktop;
    desktop.addWindow(appWindow(40, "Notas", Rect{0, 0, 300, 300}), 1);
    const auto panel = desktop.services().panels.createPanel();
    auto* sim = desktop.panels.panels().at(0);
    panel->setContent(new QWidget);
    panel->setFrame(Rect{848, 950, 246, 32});
    panel->orderFront();
    EXPECT_TRUE(panel->isVisible() && panel->isOnActiveWorkspace() && panel->isUncovered());
    EXPECT_NE(sim->content(), nullptr);

    sim->covered = true;
    EXPECT_FALSE(panel->isUncovered());
    sim->covered = false;

    EXPECT_FALSE(desktop.windowList.windows()->at(0).isOnScreen);
    desktop.switchWorkspace(1);
    EXPECT_TRUE(desktop.windowList.windows()->at(0).isOnScreen);
    EXPECT_FALSE(panel->isOnActiveWorkspace());
    panel->setOnAllWorkspaces(true);
    EXPECT_TRUE(panel->isOnActiveWorkspace());

    panel->orderOut();
    EXPECT_FALSE(panel->isVisible() || panel->isUncovered());
    EXPECT_EQ(panel->frame(), (Rect{848, 950, 246, 32}));
}

TEST(SimDesktop, PointerAndScriptedEvents)
{
    SimDesktop desktop;
    platform::DesktopServices services = desktop.services();
    QSignalSpy moves(&services.eventMonitors, &platform::EventMonitors::pointerMoved);
    QSignalSpy outside(&services.eventMonitors, &platform::EventMonitors::mouseDownOutside);
    QSignalSpy scheme(&services.appearance, &platform::Appearance::changed);

    EXPECT_EQ(services.displays.pointerLocation(), (platform::Point{756, 491}));
    desktop.movePointer({2000, 500});
    EXPECT_EQ(services.displays.pointerLocation(), (platform::Point{2000, 500}));
    desktop.eventMonitors.pressOutside();
    desktop.eventMonitors.modifiers.command = true;
    desktop.appearance.setScheme(platform::Appearance::Scheme::dark);

    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(outside.count(), 1);
    EXPECT_TRUE(services.eventMonitors.modifiersHeld().command);
    EXPECT_EQ(scheme.count(), 1);
    EXPECT_EQ(services.appearance.menuBarScheme(), platform::Appearance::Scheme::dark);
}

TEST(SimDesktop, TheMenuBarPlacesTheStatusItemAmongItsItems)
{
    SimDesktop desktop;
    desktop.displays.setDisplays({SimDisplays::builtIn14Inch(1), SimDisplays::external(2, Rect{1512, 0, 1920, 1080})});
    desktop.menuBar.fill(3, 30);
    platform::StatusItem& item = desktop.services().statusItem;
    EXPECT_EQ(item.buttonFrame(), std::nullopt) << "no length, no place";

    // It joins left of the items already there, on every bar, and its frame is its window on
    // the main display.
    item.setLength(logic::pillWidth);
    const int later = desktop.menuBar.addItem("Reloj", 40);
    const Rect placed{1512 - 90 - logic::pillWidth, 982 - 32, logic::pillWidth, 32};
    EXPECT_EQ(item.buttonFrame(), placed);
    const auto windows = *desktop.windowList.windows();
    const auto owned = std::count_if(windows.begin(), windows.end(), [&](const WindowList::Window& w) {
        return w.ownerName == "tallomar" && w.layer == SimMenuBar::statusLevel;
    });
    EXPECT_EQ(owned, 2);
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(),
                            [&](const WindowList::Window& w) { return w.ownerName == "tallomar" && w.bounds == placed; }));
    EXPECT_EQ(placementOn(desktop, 0), PillPlacement::interveningIcon);

    // It keeps its place as it grows or the main display changes, and leaves the bar at length 0.
    desktop.menuBar.removeItem(later);
    item.setLength(100);
    EXPECT_EQ(item.buttonFrame(), (Rect{1512 - 90 - 100, 982 - 32, 100, 32}));
    desktop.displays.setMainIndex(1);
    EXPECT_EQ(item.buttonFrame(), (Rect{3432 - 90 - 100, 1080 - 24, 100, 24}));
    item.setLength(0);
    EXPECT_EQ(item.buttonFrame(), std::nullopt);
    EXPECT_EQ(desktop.windowList.windows()->size(), 2u * 3);
}
