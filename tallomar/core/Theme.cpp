/*
 * Holds the fixed palette as one accessor per colour, all generated by a single macro, and blends
 * two colours component by component. Callers get references to colours that live until the
 * program ends, while mixed() returns a new value and leaves the palette untouched.
 */
#include "tallomar/core/Theme.h"

#include "tallomar/core/Color.h"

#include <algorithm>

namespace tallomar {

// The function-local static is built on the first call, which avoids depending on the
// initialisation order of globals in other source files; C++ also makes that first call
// thread-safe.
#define TALLOMAR_THEME_COLOR(member, value)                                                                            \
    const QColor& Theme::member()                                                                                      \
    {                                                                                                                  \
        static const QColor color = value;                                                                             \
        return color;                                                                                                  \
    }

TALLOMAR_THEME_COLOR(panel, colorFromHex("#0D111A"))
TALLOMAR_THEME_COLOR(surface, colorFromHex("#171C27"))
TALLOMAR_THEME_COLOR(text, colorFromHex("#F3F5F9"))
TALLOMAR_THEME_COLOR(muted, colorFromHex("#8C96A9"))
TALLOMAR_THEME_COLOR(faint, colorFromHex("#5D6679"))
TALLOMAR_THEME_COLOR(icon, colorFromHex("#C5CCD8"))
TALLOMAR_THEME_COLOR(accent, colorFromHex("#A766E8"))
TALLOMAR_THEME_COLOR(accentArea, colorFromHex("#9447D1"))
TALLOMAR_THEME_COLOR(tooltip, colorFromHex("#C9A6F2"))
TALLOMAR_THEME_COLOR(warn, colorFromHex("#F2B34B"))
TALLOMAR_THEME_COLOR(warnInk, colorFromHex("#241700"))
TALLOMAR_THEME_COLOR(flatGray, colorFromHex("#9A9DA6"))
TALLOMAR_THEME_COLOR(lightBarInk, colorFromHex("#1B1B1D"))
TALLOMAR_THEME_COLOR(card, colorFromHex("#171B25"))
TALLOMAR_THEME_COLOR(cardTitle, colorFromHex("#EBEBF0"))
TALLOMAR_THEME_COLOR(cardText, colorFromHex("#9AA3B5"))
TALLOMAR_THEME_COLOR(lightInk, colorFromHex("#1A1A1A"))
TALLOMAR_THEME_COLOR(divider, QColor::fromRgbF(1, 1, 1, 0.07f))
TALLOMAR_THEME_COLOR(stroke, QColor::fromRgbF(1, 1, 1, 0.08f))

#undef TALLOMAR_THEME_COLOR

QColor mixed(const QColor& color, const QColor& other, double fraction)
{
    // Converted to RGB first, so colours given in another model, such as HSV, blend by the same
    // components.
    const QColor from = color.isValid() ? color.toRgb() : QColor(Qt::black);
    const QColor to = other.isValid() ? other.toRgb() : QColor(Qt::black);
    // A fraction of 1.4 counts as 1 and one of -0.2 as 0, which keeps the blend between the two
    // colours.
    const float f = float(std::clamp(fraction, 0.0, 1.0));
    // From 0.2 to 0.6 at a fraction of 0.25 gives 0.15 + 0.15 = 0.3.
    const auto blend = [f](float a, float b) { return (1 - f) * a + f * b; };
    // Components are not weighted by opacity: opaque white mixed halfway with transparent black
    // gives half-opaque grey, not half-opaque white.
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

} // namespace tallomar
