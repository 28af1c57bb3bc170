#include "tallomar/menubar/OverlayBarRoot.h"

#include "tallomar/menubar/placement/PillPlacementLogic.h"

#include <QMouseEvent>

namespace tallomar {

OverlayBarRoot::OverlayBarRoot(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

platform::Size OverlayBarRoot::fittingSize() const
{
    const double width = PillPlacementLogic::pillWidth + (isAttachedToNotch() ? attachStripWidth : 0);
    return {width, notchHeight.value_or(floatingHeight)};
}

void OverlayBarRoot::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && onTap)
        onTap();
    else if (event->button() == Qt::RightButton && onSecondaryClick)
        onSecondaryClick();
}

} // namespace tallomar
