#pragma once

#include "platform/Rect.h"
#include "tallomar/menubar/placement/ItemMatch.h"
#include "tallomar/menubar/placement/ListedWindow.h"
#include "tallomar/menubar/placement/PillPlacementStabilizer.h"

#include <QtGlobal>
#include <optional>
#include <vector>

// Finding the status item among the menu-bar windows and turning what was found into one
// sample for the stabiliser. Pure functions; all rectangles in global coordinates, y up.
namespace tallomar::PillPlacementLogic {

constexpr double pillWidth = 236;

// What one look at a display's menu bar gave.
struct Measurement {
    PillPlacementStabilizer::Sample sample;
    bool missingItem = false; // the item was missing and the sample says noSpace
};

// Some display's menu-bar strip holds the frame's top edge (within 2 points) and its left edge.
bool isOnMenuBar(const platform::Rect& frame, const std::vector<platform::Rect>& screens);

// The one window whose width is the item's (within 1 point) on a menu bar of `screens`.
ItemMatch matchItem(const std::vector<platform::Rect>& frames, double width,
                    const std::vector<platform::Rect>& screens);

// The on-screen windows of the status level on the menu bar of `screen`, in list order.
// Windows without a usable size are skipped.
std::vector<platform::Rect> statusFrames(const std::vector<ListedWindow>& windows, int statusLevel,
                                         const platform::Rect& screen);

// Where the desktop has no menu bar, the Mac's hidden one: the frontmost window on `screen`,
// keep-above helpers aside, is full-screen and covers it.
bool fullScreenWindowOn(const std::vector<ListedWindow>& windows, const platform::Rect& screen);

// Some window on the bar right of the notch edge stands more than a point left of `item`.
bool iconBetweenNotchAndItem(const std::vector<platform::Rect>& frames, const platform::Rect& item,
                             double notchEdge, const platform::Rect& screen);

// The sample for one display. `notchEdge` is the minX of the area right of the notch (absent
// without a notch); `lastItemMinX` the minX of the item last settled on this display.
Measurement measure(quint32 displayID, const platform::Rect& screen, std::optional<double> notchEdge,
                    double topSafeInset, const std::vector<platform::Rect>& frames, const ItemMatch& match,
                    std::optional<double> lastItemMinX, bool menuBarHidden, bool showOverlayWhenMenuBarHidden);

} // namespace tallomar::PillPlacementLogic
