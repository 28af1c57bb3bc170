#pragma once

#include "platform/Displays.h"

namespace platform::sim {

// Displays as a test arranges them; every change is announced.
class SimDisplays final : public Displays {
public:
    std::vector<Display> displays() const override { return displays_; }
    std::optional<Display> mainDisplay() const override;
    Point pointerLocation() const override { return pointer_; }
    double statusBarThickness() const override { return statusBarThickness_; }

    // The first is the primary display.
    void setDisplays(std::vector<Display> displays);
    // Which of the displays is the main one; the primary one until set.
    void setMainIndex(std::size_t index);
    void setPointer(Point location) { pointer_ = location; }
    void setStatusBarThickness(double thickness) { statusBarThickness_ = thickness; }

    // A built-in 14-inch display at the origin: 1512 × 982 points at scale 2, with a notch of
    // `notchWidth` cutting `notchHeight` points into the top and a menu bar as high.
    static Display builtIn14Inch(quint32 number, double notchWidth = 185, double notchHeight = 32);
    // A display without a notch whose menu bar is `menuBarHeight` high.
    static Display external(quint32 number, const Rect& frame, double menuBarHeight = 24, double scale = 1);

private:
    std::vector<Display> displays_;
    std::size_t mainIndex_ = 0;
    Point pointer_;
    double statusBarThickness_ = 24;
};

} // namespace platform::sim
