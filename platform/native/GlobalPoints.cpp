/*
 * Converts rectangles and points between Qt's y-down coordinates and y-up ones by flipping y about
 * the primary screen's bottom edge.
 */
#include "platform/native/GlobalPoints.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform::native::GlobalPoints {

QRectF primaryGeometry()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

Rect fromQt(const QRectF& rect, const QRectF& primary)
{
    // On a 1080 high primary at 0,0, a Qt rectangle at y 100, 200 high, gets y 780, its bottom
    // edge.
    return Rect{rect.x() - primary.x(), primary.y() + primary.height() - rect.y() - rect.height(), rect.width(),
                rect.height()};
}

QRectF toQt(const Rect& rect, const QRectF& primary)
{
    return QRectF(primary.x() + rect.x, primary.y() + primary.height() - rect.y - rect.height, rect.width, rect.height);
}

Point fromQt(const QPointF& point, const QRectF& primary)
{
    return Point{point.x() - primary.x(), primary.y() + primary.height() - point.y()};
}

} // namespace platform::native::GlobalPoints
