#pragma once

#include "platform/Point.h"
#include "platform/Rect.h"

#include <QPointF>
#include <QRectF>

namespace platform::native::GlobalPoints {

// Between Qt's global coordinates (y down from the virtual desktop's origin) and ours (y up
// from the primary display's bottom-left). `primary` is the primary screen's Qt geometry;
// without a screen, Qt's own origin stands in.
QRectF primaryGeometry();
Rect fromQt(const QRectF& rect, const QRectF& primary = primaryGeometry());
QRectF toQt(const Rect& rect, const QRectF& primary = primaryGeometry());
Point fromQt(const QPointF& point, const QRectF& primary = primaryGeometry());

} // namespace platform::native::GlobalPoints
