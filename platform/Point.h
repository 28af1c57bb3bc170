#pragma once

namespace platform {

// A point in global coordinates: origin at the bottom-left of the primary display, y up.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

} // namespace platform
