/*
 * Maps clock time to an opacity and redraws the text in its colour at that strength.
 */
#include "tallomar/menubar/views/PulsingText.h"

#include <cmath>

namespace tallomar {

double PulsingText::opacity(double seconds)
{
    // Adding the period and wrapping again keeps negative times in range: -0.4 becomes 1.2.
    const double t = std::fmod(std::fmod(seconds, period) + period, period);
    const double x = (t < period / 2 ? t : period - t) / (period / 2);
    const double eased = x < 0.5 ? 2 * x * x : 1 - (2 - 2 * x) * (2 - 2 * x) / 2;
    return 1 - 0.65 * eased;
}

ui::View PulsingText::body(ui::Context& context) const
{
    if (context.reduceMotion())
        return ui::text(text, style);
    ui::TextStyle faded = style;
    faded.color.setAlphaF(style.color.alphaF() * opacity(context.timeline(1.0 / 30)));
    return ui::text(text, faded);
}

} // namespace tallomar
