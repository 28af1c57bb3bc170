#pragma once

#include <QtGlobal>

namespace platform {

// When the window server saw a mouse button go down, in milliseconds of its own clock, as the
// input events of this application's windows carry it: the same press has the same time
// wherever it is heard. It wraps around every 49 days.
using PressTime = quint32;

// Whether `a` came before `b`, across a wrap-around.
constexpr bool pressedBefore(PressTime a, PressTime b)
{
    return qint32(a - b) < 0;
}

} // namespace platform
