#pragma once

#include "platform/Rect.h"

#include <QString>

namespace tallomar {

// Numbers of the debug lines: the shortest form that reads back the same, with at least one
// fractional digit (1290.0, 0.5).
QString debugNumber(double value);
// "(x, y, width, height)" in debug numbers.
QString debugRect(const platform::Rect& rect);

} // namespace tallomar
