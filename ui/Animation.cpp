/*
 * Turns elapsed time into the share of an animation covered: the delay is taken off, the rest
 * scaled to 0..1 and then bent by the chosen curve.
 */
#include "ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace ui {

double easeInOut(double t) { return cubicBezier(t, {0.42, 0}, {0.58, 1}); }

double cubicBezier(double t, QPointF control1, QPointF control2)
{
    // Written as a negation so that NaN gives 0 too.
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return 1;
    const auto bezier = [](double u, double a, double b) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    // Find u with x(u) = t by bisection (x is monotonic), then read y(u).
    double low = 0, high = 1, u = t;
    // Forty halvings narrow u to about 1e-12. The search relies on both control x values lying
    // within 0..1.
    for (int i = 0; i < 40; ++i) {
        u = (low + high) / 2;
        (bezier(u, control1.x(), control2.x()) < t ? low : high) = u;
    }
    return bezier(u, control1.y(), control2.y());
}

double Animation::progress(double elapsed) const
{
    elapsed -= delay;
    if (!(duration > 0) || elapsed >= duration)
        return 1;
    // With a delay of 0.2 and a duration of 0.4, 0.4 seconds elapsed give t = 0.5; during the
    // delay t stays 0.
    const double t = std::max(elapsed, 0.0) / duration;
    switch (curve) {
    case Curve::linear:
        return t;
    case Curve::easeInOut:
        return ui::easeInOut(t);
    case Curve::bezier:
        return cubicBezier(t, control1, control2);
    }
    return t;
}

} // namespace ui
