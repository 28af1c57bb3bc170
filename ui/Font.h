#pragma once

namespace ui {

enum class Weight { regular, medium, semibold, bold };

// The system font at a size in points, with a weight and tracking (extra advance after every
// character, in points).
struct Font {
    double size = 13;
    Weight weight = Weight::regular;
    double tracking = 0;

    Font scaled(double factor) const { return {size * factor, weight, tracking * factor}; }
    bool operator==(const Font&) const = default;
};

} // namespace ui
