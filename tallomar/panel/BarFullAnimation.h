#pragma once

#include <array>

namespace tallomar {

// The bar-full film's timing: eight timed phases, then the final picture (phase 8) held and
// faded out, and phase 0 faded back in before the loop starts over.
namespace BarFullAnimation {

inline constexpr std::array<double, 8> beats{0.7, 0.5, 0.7, 0.5, 0.7, 0.5, 0.75, 0.65};

// Seconds in one loop: the beats, the held final picture and the fade.
double cycle();
// The phase, 0 to 8, `elapsed` seconds after the film started; before its start counts as 0.
int phase(double elapsed);
// The film's opacity `elapsed` seconds after it started, from 0 to 1.
double opacity(double elapsed);
// Seconds until the phase or the opacity next changes; 0 while the film fades.
double untilNextChange(double elapsed);

} // namespace BarFullAnimation

} // namespace tallomar
