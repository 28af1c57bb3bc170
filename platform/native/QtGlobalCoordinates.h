#pragma once

#include "platform/Rect.h"

#include <QPoint>
#include <QRect>

namespace platform::native {

// Between Qt's desktop coordinates (y down from the top-left of the virtual desktop) and
// ours (y up from the primary display's bottom-left).
Rect fromQtRect(const QRect& rect);
QPoint toQtPoint(double x, double y);

} // namespace platform::native
