#pragma once

#include <QtGlobal>

namespace tallomar {

// Where a settled placement is drawn.
struct PillRenderTarget {
    enum class Surface {
        statusItem, // the status item draws the pill itself; the overlay treats it as hidden
        floating,   // the overlay at the top centre of a display without a notch
        notch,      // the overlay right of the notch
        hidden,     // nobody draws the pill on this display
    };

    quint32 displayID = 0;
    Surface surface = Surface::hidden;

    bool operator==(const PillRenderTarget&) const = default;
};

} // namespace tallomar
