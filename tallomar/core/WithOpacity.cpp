/*
 * Multiplies the alpha instead of replacing it: 0.5 by 0.5 gives about 0.25.
 */
#include "tallomar/core/WithOpacity.h"

namespace tallomar {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace tallomar
