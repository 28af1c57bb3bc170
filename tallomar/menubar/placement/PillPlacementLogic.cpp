/*
 * Finds the status item by its width among the menu-bar windows and turns the result into a sample
 * for the stabiliser. `statusFrames` reduces a window list to the frames on one display's bar,
 * `matchItem` looks for the item in a list of frames, and `measure` combines frames and match into
 * placement, frame and render target. Both the bar test and the notch comparisons allow a small
 * tolerance.
 */
#include "tallomar/menubar/placement/PillPlacementLogic.h"

#include "platform/WindowList.h"

#include <algorithm>
#include <cmath>

namespace tallomar::PillPlacementLogic {

using platform::Rect;

namespace {

// The left edge is tested against a half-open range, so a window starting exactly where two
// side-by-side displays meet belongs to the right one only.
bool onBarOf(const Rect& frame, const Rect& screen)
{
    return std::abs(frame.maxY() - screen.maxY()) < 2 && frame.minX() >= screen.minX()
        && frame.minX() < screen.maxX();
}

PillPlacement placementBesideNotch(const std::vector<Rect>& frames, const ItemMatch& match, double edge,
                                   const Rect& screen)
{
    switch (match.kind()) {
    case ItemMatch::Kind::ambiguous:
        return PillPlacement::unknown;
    case ItemMatch::Kind::missing:
        // No windows at all: the menu bar itself is hidden, not full.
        return frames.empty() ? PillPlacement::normal : PillPlacement::noSpace;
    case ItemMatch::Kind::found:
        break;
    }
    const Rect& item = *match.frame();
    // One point of slack at the notch: with the edge at 800, an item at 799.5 still counts as
    // right of it, one at 798 does not.
    if (!onBarOf(item, screen) || item.minX() < edge - 1)
        return PillPlacement::noSpace;
    return iconBetweenNotchAndItem(frames, item, edge, screen) ? PillPlacement::interveningIcon
                                                               : PillPlacement::normal;
}

} // namespace

bool isOnMenuBar(const Rect& frame, const std::vector<Rect>& screens)
{
    return std::any_of(screens.begin(), screens.end(), [&](const Rect& s) { return onBarOf(frame, s); });
}

ItemMatch matchItem(const std::vector<Rect>& frames, double width, const std::vector<Rect>& screens)
{
    // An item that reserves no room cannot be told apart from anything.
    if (width <= 1)
        return ItemMatch::missing();
    std::optional<Rect> candidate;
    for (const Rect& frame : frames) {
        // For a width of 236, a frame 235.2 wide passes and one 237 wide does not.
        if (std::abs(frame.width - width) >= 1 || !isOnMenuBar(frame, screens))
            continue;
        // A second fit ends the search, since width is the only thing that tells the item apart
        // from other windows on the bar.
        if (candidate)
            return ItemMatch::ambiguous();
        candidate = frame;
    }
    return candidate ? ItemMatch::found(*candidate) : ItemMatch::missing();
}

std::vector<Rect> statusFrames(const std::vector<ListedWindow>& windows, int statusLevel, const Rect& screen)
{
    std::vector<Rect> kept;
    for (const ListedWindow& window : windows) {
        if (!window.onScreen || window.layer != statusLevel)
            continue;
        // Written as negated comparisons so that a NaN size is rejected along with zero and
        // negative ones.
        if (!(window.bounds.width > 0) || !(window.bounds.height > 0))
            continue;
        if (onBarOf(window.bounds, screen))
            kept.push_back(window.bounds);
    }
    return kept;
}

bool fullScreenWindowOn(const std::vector<ListedWindow>& windows, const Rect& screen)
{
    for (const ListedWindow& window : windows) {
        if (!window.onScreen || window.layer >= platform::WindowList::dockLayer)
            continue;
        if (window.layer != platform::WindowList::normalLayer && !window.fullScreen)
            continue;
        const Rect& b = window.bounds;
        if (!(b.minX() < screen.maxX() && screen.minX() < b.maxX() && b.minY() < screen.maxY() && screen.minY() < b.maxY()))
            continue;
        // The first window to get this far decides, and those behind it are not looked at. An
        // ordinary window in front therefore gives false even with a full-screen one beneath it.
        return window.fullScreen && b.minX() <= screen.minX() + 1 && b.maxX() >= screen.maxX() - 1
            && b.minY() <= screen.minY() + 1 && b.maxY() >= screen.maxY() - 1;
    }
    return false;
}

bool iconBetweenNotchAndItem(const std::vector<Rect>& frames, const Rect& item, double notchEdge,
                             const Rect& screen)
{
    return std::any_of(frames.begin(), frames.end(), [&](const Rect& f) {
        // The last test also leaves out the item itself, which is part of `frames`. With the edge
        // at 800 and the item at 900, a window at 850 counts and one at 899.5 does not.
        return onBarOf(f, screen) && f.minX() >= notchEdge - 1 && f.minX() < item.minX() - 1;
    });
}

Measurement measure(quint32 displayID, const Rect& screen, std::optional<double> notchEdge, double topSafeInset,
                    const std::vector<Rect>& frames, const ItemMatch& match, std::optional<double> lastItemMinX,
                    bool menuBarHidden, bool showOverlayWhenMenuBarHidden)
{
    // Without a notch the placement stays `normal` whatever the match says; only a notch brings in
    // the other values.
    PillPlacement placement = PillPlacement::normal;
    auto surface = PillRenderTarget::Surface::floating;
    if (notchEdge) {
        surface = PillRenderTarget::Surface::notch;
        placement = placementBesideNotch(frames, match, *notchEdge, screen);
    }
    // Changes the surface alone; the placement found above is still reported.
    if (menuBarHidden && !showOverlayWhenMenuBarHidden)
        surface = PillRenderTarget::Surface::hidden;

    Rect frame;
    if (match.isFound()) {
        frame = *match.frame();
    } else {
        const double height = std::max(30.0, topSafeInset);
        // Beside the notch; else where the item last stood; else a pill's width plus a margin
        // in from the right edge.
        const double x = notchEdge ? *notchEdge : lastItemMinX.value_or(screen.maxX() - (pillWidth + 28));
        // Without a notch or an earlier position, a display ending at 1440 gives x = 1440 - 264 =
        // 1176, so the pill ends at 1412.
        frame = Rect{x, screen.maxY() - height, pillWidth, height};
    }

    Measurement result;
    result.sample = {placement, frame, PillRenderTarget{displayID, surface}};
    result.missingItem = match.kind() == ItemMatch::Kind::missing && placement == PillPlacement::noSpace;
    return result;
}

} // namespace tallomar::PillPlacementLogic
