/*
 * Converts between the two coordinate systems by flipping y about the primary screen's bottom
 * edge; without a primary screen, that edge and the origin are 0.
 */
#include "platform/native/QtGlobalCoordinates.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform::native {

namespace {

QRect primaryGeometry()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

} // namespace

Rect fromQtRect(const QRect& rect)
{
    const QRect primary = primaryGeometry();
    const int primaryBottom = primary.y() + primary.height();
    // On a 1920x1080 primary at 0,0, a rect with y 100 and height 200 gets y 1080 - 300 = 780.
    return Rect{double(rect.x() - primary.x()), double(primaryBottom - (rect.y() + rect.height())),
                double(rect.width()), double(rect.height())};
}

QPoint toQtPoint(double x, double y)
{
    const QRect primary = primaryGeometry();
    const int primaryBottom = primary.y() + primary.height();
    return QPoint(primary.x() + int(std::lround(x)), primaryBottom - int(std::lround(y)));
}

} // namespace platform::native
