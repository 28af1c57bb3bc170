#pragma once

namespace platform {

// A rectangle in points, in global coordinates: origin at the bottom-left of the primary
// display, y up. Edges are plain sums (maxX = x + width), unlike QRect's inclusive right
// edge, and equality is exact on origin and size.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    bool operator==(const Rect&) const = default;
};

} // namespace platform
