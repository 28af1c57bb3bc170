#pragma once

#include "platform/Rect.h"
#include "tallomar/menubar/placement/GuideStep.h"
#include "tallomar/menubar/placement/ItemMatch.h"
#include "tallomar/menubar/placement/PillPlacement.h"

#include <QtGlobal>
#include <optional>
#include <vector>

namespace tallomar {

// Whether the status item settled where the pill is wanted on one display, and how much room
// is free right of the notch.
struct SpaceGuideMeasurement {
    PillPlacement placement = PillPlacement::unknown;
    std::optional<double> freeWidth;          // points free right of the notch edge
    std::optional<platform::Rect> itemFrame;  // only with placement normal

    static SpaceGuideMeasurement unknown() { return {}; }

    // `frames` are the sampled display's menu-bar windows, `match` the item among them,
    // `notchEdge` the minX of the area right of the notch (absent without one).
    static SpaceGuideMeasurement evaluate(quint32 recoveryDisplay, quint32 sampledDisplay,
                                          const std::vector<platform::Rect>& frames, const ItemMatch& match,
                                          std::optional<double> notchEdge, const platform::Rect& screen);

    GuideStep step() const;

    bool operator==(const SpaceGuideMeasurement&) const = default;
};

} // namespace tallomar
