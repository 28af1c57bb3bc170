/*
 * Works out for the space guide how much room there is right of the notch and which advice follows
 * from it. `evaluate` classifies one look at the bar and records the free width, and `step` turns
 * that into a `GuideStep`. Both measure against the same `pillWidth`.
 */
#include "tallomar/menubar/placement/SpaceGuideMeasurement.h"

#include "tallomar/menubar/placement/PillPlacementLogic.h"

#include <algorithm>
#include <cmath>

namespace tallomar {

using platform::Rect;

namespace {

// Room from the notch edge to the nearest window reaching past it (the item itself aside).
double freeWidthRightOf(double edge, const std::vector<Rect>& frames, const std::optional<Rect>& item,
                        const Rect& screen)
{
    double nearest = screen.maxX();
    for (const Rect& f : frames) {
        // An absent `item` equals no frame, so then every window counts. With the edge at 800, a
        // window at 1000 leaves 200; one spanning the edge from 790 gives -10, raised to 0 below.
        if (f.maxX() > edge && f != item)
            nearest = std::min(nearest, f.minX());
    }
    return std::max(0.0, nearest - edge);
}

bool contains(const std::vector<Rect>& frames, const Rect& frame)
{
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

} // namespace

SpaceGuideMeasurement SpaceGuideMeasurement::evaluate(quint32 recoveryDisplay, quint32 sampledDisplay,
                                                      const std::vector<Rect>& frames, const ItemMatch& match,
                                                      std::optional<double> notchEdge, const Rect& screen)
{
    if (recoveryDisplay != sampledDisplay || frames.empty() || match.kind() == ItemMatch::Kind::ambiguous)
        return unknown();

    if (match.kind() == ItemMatch::Kind::missing) {
        if (!notchEdge)
            return {PillPlacement::noSpace, std::nullopt, std::nullopt};
        return {PillPlacement::noSpace, freeWidthRightOf(*notchEdge, frames, std::nullopt, screen), std::nullopt};
    }

    const Rect item = *match.frame();
    if (!notchEdge) {
        if (contains(frames, item))
            return {PillPlacement::normal, item.width, item};
        return {PillPlacement::noSpace, item.width, std::nullopt};
    }

    const double edge = *notchEdge;
    PillPlacement placement = PillPlacement::noSpace;
    if (PillPlacementLogic::isOnMenuBar(item, {screen}) && item.minX() >= edge - 1) {
        placement = PillPlacementLogic::iconBetweenNotchAndItem(frames, item, edge, screen)
            ? PillPlacement::interveningIcon
            : PillPlacement::normal;
    }
    const double free = freeWidthRightOf(edge, frames, item, screen);
    // Stricter than `measure`: an item in a normal position must also be among `frames` and have a
    // pill's width free up to the next window, or the result is `noSpace`.
    if (placement == PillPlacement::normal && contains(frames, item) && free >= PillPlacementLogic::pillWidth)
        return {PillPlacement::normal, free, item};
    if (placement == PillPlacement::interveningIcon)
        return {PillPlacement::interveningIcon, free, std::nullopt};
    return {PillPlacement::noSpace, free, std::nullopt};
}

GuideStep SpaceGuideMeasurement::step() const
{
    if (!freeWidth || placement == PillPlacement::interveningIcon
        || (placement == PillPlacement::normal && itemFrame))
        return GuideStep::unmeasured();
    // The pill fits from 236 + 21 = 257 free points. With 139 free, room is 118 and the fraction
    // 0.5.
    const double room = *freeWidth - 21;
    if (room >= PillPlacementLogic::pillWidth)
        return GuideStep::fits();
    const double fraction = room / PillPlacementLogic::pillWidth;
    // Clamping cannot bring a NaN into range, so it becomes 0 first; negative room also ends up as
    // 0.
    return GuideStep::needsRoom(std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0));
}

} // namespace tallomar
