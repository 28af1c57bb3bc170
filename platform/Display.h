#pragma once

#include "platform/Rect.h"

#include <QtGlobal>
#include <optional>

namespace platform {

// One display as the desktop arranges it; every rectangle in global coordinates.
struct Display {
    // The desktop's lasting number for the display; nothing where it cannot tell.
    std::optional<quint32> number;
    Rect frame;
    // The frame less the menu bar, docks and panels.
    Rect visibleFrame;
    // How far down from the top a notch cuts the display; 0 without one.
    double topSafeAreaInset = 0;
    // The parts of the top strip left and right of a notch; nothing without one.
    std::optional<Rect> auxiliaryTopLeftArea;
    std::optional<Rect> auxiliaryTopRightArea;
    // Device pixels per point.
    double scale = 1;

    bool operator==(const Display&) const = default;
};

} // namespace platform
