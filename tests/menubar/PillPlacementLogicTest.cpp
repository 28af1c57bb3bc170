/*
 * Tests the geometry that decides where the pill goes, using tables of hand-made rectangles
 * instead of a real desktop. Window lists are reduced to frames on the menu bar, frames and a
 * width give an item match, and frames and match together give a placement, a surface and a frame.
 * Each step is tested apart, so its input is written out rather than taken from the step before.
 * Coordinates grow upwards: a rectangle's y is its bottom edge, and a bar touches the top of its
 * display.
 */
#include "tallomar/menubar/placement/PillPlacementLogic.h"

#include <gtest/gtest.h>

using platform::Rect;
using tallomar::ItemMatch;
using tallomar::ListedWindow;
using tallomar::PillPlacement;
using tallomar::PillRenderTarget;
namespace logic = tallomar::PillPlacementLogic;

namespace {
// A 1512 × 982 notch display at the origin; its menu bar is 37 points high.
const Rect screen{0, 0, 1512, 982};
// Stands to the right of the first display and is taller, so its bar starts at 1080 - 37 = 1043. A
// frame there matches only if it is compared with this display's own top.
const Rect secondScreen{1512, 0, 1920, 1080};
constexpr double edge = 838; // right edge of the notch

// Gives a frame whose top is exactly the top of the first display: 945 + 37 = 982.
Rect onBar(double x, double width) { return Rect{x, 982 - 37, width, 37}; }
} // namespace

TEST(PillPlacementLogic, MenuBarTest)
{
    struct Case {
        Rect frame;
        std::vector<Rect> screens;
        bool expected;
    };
    // A frame counts when its top is less than 2 points from a display's top, in either direction,
    // and its left edge lies on that display. The left edge is included and the right one is not,
    // so x = 1512 belongs to the second display alone. For example, y = 943.1 gives a top of
    // 980.1, which is 1.9 off and accepted.
    const std::vector<Case> cases{
        {Rect{100, 945, 30, 37}, {screen}, true},
        {Rect{100, 943.1, 30, 37}, {screen}, true},  // top 1.9 below
        {Rect{100, 943, 30, 37}, {screen}, false},   // top exactly 2 below
        {Rect{100, 946.9, 30, 37}, {screen}, true},  // top 1.9 above
        {Rect{0, 945, 30, 37}, {screen}, true},      // left edge on the display's
        {Rect{-0.5, 945, 30, 37}, {screen}, false},
        {Rect{1512, 945, 30, 37}, {screen}, false},  // starts at the display's right edge
        {Rect{1600, 1043, 30, 37}, {screen, secondScreen}, true},
        {Rect{100, 945, 30, 37}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::isOnMenuBar(c.frame, c.screens), c.expected) << c.frame.x << "," << c.frame.y;
}

TEST(PillPlacementLogic, MatchingBoundaries)
{
    const Rect item = onBar(900, 236);
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        double width;
        ItemMatch expected;
    };
    // A width matches when it differs by less than 1, so 236.9 passes for 236 and 237 does not.
    // Frames off the bar are dropped before counting, which is why one of two equal widths can
    // still be found. Two on the bar are ambiguous rather than settled by order. A wanted width of
    // 1 or less is missing even when a frame has exactly that width.
    const std::vector<Case> cases{
        {"same width", {onBar(860, 24), item}, 236, ItemMatch::found(item)},
        {"0.9 wider", {onBar(900, 236.9)}, 236, ItemMatch::found(onBar(900, 236.9))},
        {"exactly 1 wider", {onBar(900, 237)}, 236, ItemMatch::missing()},
        {"exactly 1 narrower", {onBar(900, 235)}, 236, ItemMatch::missing()},
        {"two of the width", {item, onBar(1200, 236)}, 236, ItemMatch::ambiguous()},
        {"one of them off the bar", {Rect{900, 500, 236, 37}, item}, 236, ItemMatch::found(item)},
        {"item reserves no room", {onBar(900, 0.5)}, 0.5, ItemMatch::missing()},
        {"width exactly 1", {onBar(900, 1)}, 1, ItemMatch::missing()},
        {"nothing", {}, 236, ItemMatch::missing()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::matchItem(c.frames, c.width, {screen}), c.expected) << c.name;
}

TEST(PillPlacementLogic, StatusFramesFromARecordedList)
{
    constexpr int statusLevel = 25;
    const std::vector<ListedWindow> windows{
        {11, 401, "Reloj", statusLevel, onBar(1400, 80), true},
        {12, 402, "Editor", 0, onBar(200, 600), true},                // normal level
        {13, 403, "Red", statusLevel, onBar(1300, 30), false},        // off screen
        {14, 404, "Vacío", statusLevel, onBar(1250, 0), true},        // no usable size
        {15, 405, "Otra", statusLevel, Rect{1600, 1043, 30, 37}, true}, // other display's bar
        {16, 406, "Baja", statusLevel, Rect{1000, 400, 30, 37}, true},  // not on a bar
        {17, 100, "tallomar", statusLevel, onBar(900, 236), true},
    };
    // The survivors keep the order of the window list, and the window named "tallomar" is kept
    // like the others, since the item sought must be among the frames.
    const std::vector<Rect> expected{onBar(1400, 80), onBar(900, 236)};
    EXPECT_EQ(logic::statusFrames(windows, statusLevel, screen), expected);
    EXPECT_TRUE(logic::statusFrames({}, statusLevel, screen).empty());
}

TEST(PillPlacementLogic, SampleOfOneDisplay)
{
    using Surface = PillRenderTarget::Surface;
    const Rect item = onBar(900, 236);
    const Rect flatScreen{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        Rect screen;
        std::optional<double> edge;
        std::vector<Rect> frames;
        ItemMatch match;
        // Matters on a display without a notch when the item is not found: the pill then starts at
        // this x, here 1500.
        std::optional<double> lastItemMinX;
        bool showWhenHidden;
        PillPlacement placement;
        Surface surface;
        Rect frame;
        // Not the same as a missing match. It is true only where a notch display's bar shows other
        // frames but not the item, and stays false for a hidden bar, two candidates or a display
        // without a notch.
        bool missing;
    };
    // With a notch, an icon between its edge at 838 and the item at 900 intervenes, but one at 899
    // is within the tolerance of 1. The item itself may start at 837 and still be normal, while
    // 500 means no space. Without a usable match the frame starts at the edge. On a flat display
    // it is 30 high, 1050 + 30 = 1080, and starts at the last known x or else at 1920 - 264 =
    // 1656.
    const std::vector<Case> cases{
        {"right of the notch", screen, edge, {item}, ItemMatch::found(item), {}, true,
         PillPlacement::normal, Surface::notch, item, false},
        {"icon between", screen, edge, {onBar(850, 30), item}, ItemMatch::found(item), {}, true,
         PillPlacement::interveningIcon, Surface::notch, item, false},
        {"icon just 1 left of the item", screen, edge, {onBar(899, 30), item}, ItemMatch::found(item), {}, true,
         PillPlacement::normal, Surface::notch, item, false},
        {"item left of the notch", screen, edge, {onBar(500, 236)}, ItemMatch::found(onBar(500, 236)), {}, true,
         PillPlacement::noSpace, Surface::notch, onBar(500, 236), false},
        {"item at edge - 1", screen, edge, {onBar(837, 236)}, ItemMatch::found(onBar(837, 236)), {}, true,
         PillPlacement::normal, Surface::notch, onBar(837, 236), false},
        {"missing from a full bar", screen, edge, {onBar(850, 30)}, ItemMatch::missing(), {}, true,
         PillPlacement::noSpace, Surface::notch, Rect{edge, 982 - 37, 236, 37}, true},
        {"menu bar hidden", screen, edge, {}, ItemMatch::missing(), {}, true,
         PillPlacement::normal, Surface::notch, Rect{edge, 982 - 37, 236, 37}, false},
        {"menu bar hidden, overlay not wanted", screen, edge, {}, ItemMatch::missing(), {}, false,
         PillPlacement::normal, Surface::hidden, Rect{edge, 982 - 37, 236, 37}, false},
        {"two candidates", screen, edge, {item}, ItemMatch::ambiguous(), {}, true,
         PillPlacement::unknown, Surface::notch, Rect{edge, 982 - 37, 236, 37}, false},
        {"no notch, item found", flatScreen, {}, {onBar(1400, 236)}, ItemMatch::found(onBar(1400, 236)), {}, true,
         PillPlacement::normal, Surface::floating, onBar(1400, 236), false},
        {"no notch, item missing, seen before", flatScreen, {}, {onBar(100, 30)}, ItemMatch::missing(), 1500.0,
         true, PillPlacement::normal, Surface::floating, Rect{1500, 1050, 236, 30}, false},
        {"no notch, never seen", flatScreen, {}, {onBar(100, 30)}, ItemMatch::missing(), {}, true,
         PillPlacement::normal, Surface::floating, Rect{1920 - 264, 1050, 236, 30}, false},
    };
    for (const auto& c : cases) {
        // The inset is the bar height beside the notch. At 0 the flat display's fallback frame
        // cannot take its height from it and uses 30.
        const double inset = c.edge ? 37 : 0;
        // An empty frame list is passed on as a hidden menu bar, since a visible bar would show at
        // least one frame. The 7 is an arbitrary display id that must come back in the target.
        const auto m = logic::measure(7, c.screen, c.edge, inset, c.frames, c.match, c.lastItemMinX, c.frames.empty(),
                                      c.showWhenHidden);
        EXPECT_EQ(m.sample.placement, c.placement) << c.name;
        EXPECT_EQ(m.sample.target, (PillRenderTarget{7, c.surface})) << c.name;
        EXPECT_EQ(m.sample.frame, c.frame) << c.name;
        EXPECT_EQ(m.missingItem, c.missing) << c.name;
    }
}

// Where the desktop has no menu bar, the Mac's hidden one is a full-screen window in front.
TEST(PillPlacementLogic, AFullScreenWindowInFrontHidesTheBarOfItsDisplayOnly)
{
    constexpr int normal = 0, aboveOthers = 3, dock = 25, popUp = 101;
    // The ids and title are the same for every window, so only layer, bounds and the two flags can
    // decide a case.
    const auto window = [](int layer, Rect bounds, bool fullScreen = false, bool onScreen = true) {
        return ListedWindow{1, 1, "Otra", layer, bounds, onScreen, fullScreen};
    };
    const ListedWindow film = window(normal, screen, true);
    struct Case {
        const char* name;
        std::vector<ListedWindow> frontToBack;
        bool hidden;
    };
    // The lists run from front to back, and the first normal-layer window on the display decides.
    // Windows on other layers are passed over, so a helper at 3 or a pop-up at 101 does not bring
    // the bar back, while an ordinary window in front of the film does. The full-screen flag is
    // not enough by itself: the window must also be on screen and fill this display, so 1000 × 800
    // on 1512 × 982 does not count.
    const std::vector<Case> cases{
        {"no windows", {}, false},
        {"a full-screen window", {film}, true},
        {"a panel along the top", {window(dock, onBar(0, 1512))}, false},
        {"a full-screen window on the other display", {window(normal, secondScreen, true)}, false},
        {"a window in front of it", {window(normal, Rect{100, 100, 600, 400}), film}, false},
        {"a keep-above helper in front of it", {window(aboveOthers, Rect{100, 100, 300, 200}), film}, true},
        {"a pop-up in front of it", {window(popUp, onBar(600, 236)), film}, true},
        {"full-screen yet hidden", {window(normal, screen, true, false)}, false},
        {"full-screen yet smaller than the display", {window(normal, Rect{0, 0, 1000, 800}, true)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logic::fullScreenWindowOn(c.frontToBack, screen), c.hidden) << c.name;
}
