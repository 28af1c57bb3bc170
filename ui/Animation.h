#pragma once

namespace ui {

// How a value moves from its old to its new target.
struct Animation {
    enum class Curve { linear, easeInOut };
    double duration = 0.35;
    Curve curve = Curve::easeInOut;

    static Animation linear(double seconds) { return {seconds, Curve::linear}; }
    static Animation easeInOut(double seconds) { return {seconds, Curve::easeInOut}; }

    // The share of the way covered `elapsed` seconds after the start, from 0 to 1.
    double progress(double elapsed) const;
};

// The platform's ease-in-out timing curve: a cubic Bézier through (0.42, 0) and (0.58, 1).
double easeInOut(double t);

} // namespace ui
