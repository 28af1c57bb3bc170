#include "tallomar/panel/BarFullAnimation.h"

#include <cmath>
#include <numeric>

namespace tallomar::BarFullAnimation {
namespace {

constexpr double hold = 2.8;
constexpr double fade = 0.35;
// After the beats the final picture holds and fades out; phase 0 then fades back in.
constexpr double finalPhase = 3.15;
// Summed beats miss their exact sums by rounding; a time on a boundary belongs to the later
// phase, so that a frame asked for at a boundary shows the new phase.
constexpr double rounding = 1e-9;

double timeInCycle(double elapsed) { return std::fmod(std::max(elapsed, 0.0), cycle()); }

double fadeStart() { return cycle() - 2 * fade; }

} // namespace

double cycle()
{
    static const double seconds = std::accumulate(beats.begin(), beats.end(), 0.0) + hold + 2 * fade;
    return seconds;
}

int phase(double elapsed)
{
    double t = timeInCycle(elapsed);
    for (int i = 0; i < int(beats.size()); ++i) {
        if (t < beats[i] - rounding)
            return i;
        t -= beats[i];
    }
    return t < finalPhase ? 8 : 0;
}

double opacity(double elapsed)
{
    const double t = timeInCycle(elapsed);
    const double from = fadeStart();
    if (t < from)
        return 1;
    const double x = t < from + fade ? t - from : cycle() - t;
    const double u = x / fade;
    return 1 - u * u * (3 - 2 * u);
}

double untilNextChange(double elapsed)
{
    const double t = timeInCycle(elapsed);
    double boundary = 0;
    for (double beat : beats) {
        boundary += beat;
        if (t < boundary - rounding)
            return boundary - t;
    }
    return std::max(fadeStart() - t, 0.0);
}

} // namespace tallomar::BarFullAnimation
