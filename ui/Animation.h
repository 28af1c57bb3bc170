#pragma once

#include <QPointF>

namespace ui {

// How a value moves from its old to its new target.
struct Animation {
    enum class Curve { linear, easeInOut, bezier };
    double duration = 0.35;
    Curve curve = Curve::easeInOut;
    // The inner control points of a `bezier` curve from (0, 0) to (1, 1).
    QPointF control1{}, control2{};
    // Seconds the value waits at its start before it moves.
    double delay = 0;
    // For a number on a linear curve: the smallest change that shows (a device pixel's worth,
    // say). Frames then come only as often as the value moves that far; 0 asks for every
    // display frame.
    double visibleStep = 0;

    static Animation linear(double seconds) { return {seconds, Curve::linear}; }
    static Animation easeInOut(double seconds) { return {seconds, Curve::easeInOut}; }
    static Animation bezier(QPointF control1, QPointF control2, double seconds, double delay = 0)
    {
        return {seconds, Curve::bezier, control1, control2, delay};
    }
    double end() const { return delay + duration; }
    Animation withVisibleStep(double step) const
    {
        Animation stepped = *this;
        stepped.visibleStep = step;
        return stepped;
    }

    // The share of the way covered `elapsed` seconds after the start, from 0 to 1.
    double progress(double elapsed) const;
};

// The platform's ease-in-out timing curve: a cubic Bézier through (0.42, 0) and (0.58, 1).
double easeInOut(double t);
// A timing curve: the cubic Bézier from (0, 0) to (1, 1) through two control points, read as y
// at x = t.
double cubicBezier(double t, QPointF control1, QPointF control2);

} // namespace ui
