#pragma once

#include "platform/Rect.h"
#include "tallomar/menubar/placement/PillPlacementStabilizer.h"
#include "tallomar/menubar/placement/SpaceGuideMeasurement.h"

namespace tallomar {

// One run of the space guide: whether the settings window was ever seen, and the pill's
// placement settling again on the display it belongs to.
struct SpaceGuideSession {
    // What the search for the settings window found.
    struct Window {
        enum class Kind { visible, none, unknown };
        Kind kind = Kind::unknown;
        platform::Rect frame; // only with visible

        static Window visible(const platform::Rect& frame) { return {Kind::visible, frame}; }
        static Window none() { return {Kind::none, {}}; }
        static Window unknown() { return {Kind::unknown, {}}; }
    };

    // What one tick of the guide does with its panel.
    struct Presentation {
        enum class Kind { show, hide, finish };
        Kind kind = Kind::hide;
        platform::Rect beside; // the settings window, only with show

        bool operator==(const Presentation&) const = default;
    };

    bool sawWindow = false;
    PillPlacementStabilizer recovery;

    // The guide finishes once the settings window closes after being seen, or once the pill
    // measured normal at one frame on three ticks in a row while the window is visible.
    Presentation update(const Window& window, const SpaceGuideMeasurement& measurement);
};

} // namespace tallomar
