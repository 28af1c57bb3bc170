/*
 * Draws the pill as a Qt widget and turns mouse buttons into two callbacks. render() copies the
 * public fields into a view, so a changed field shows only after another render(). A left press
 * stores its timestamp, and the left release that follows hands it to onTap.
 */
#include "tallomar/menubar/OverlayBarRoot.h"

#include "tallomar/menubar/views/MenuBarView.h"

#include <QMouseEvent>

namespace tallomar {

OverlayBarRoot::OverlayBarRoot(const platform::Clock& clock, platform::Scheduler& scheduler,
                               const platform::ReduceMotion& reduceMotion, Assets* assets, ImageCache* images)
    : ui::Host(clock, scheduler, reduceMotion), assets_(assets), images_(images)
{
    setAttribute(Qt::WA_TranslucentBackground);
    render();
}

void OverlayBarRoot::render()
{
    const MenuBarView view{.state = state,
                           .height = notchHeight.value_or(floatingHeight),
                           .attached = isAttachedToNotch(),
                           .hasNotch = notchHeight.has_value(),
                           .assets = assets_,
                           .images = images_};
    setBody([view, bar = drawsBar](ui::Context& context) {
        const ui::View pill = view.body(context);
        return bar ? pill.background(ui::fill(MenuBarView::barColor(context.environment().colorScheme))) : pill;
    });
}

void OverlayBarRoot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        lastPress_ = platform::PressTime(event->timestamp());
    ui::Host::mousePressEvent(event);
}

void OverlayBarRoot::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && onTap)
        onTap(lastPress_);
    else if (event->button() == Qt::RightButton && onSecondaryClick)
        onSecondaryClick();
}

} // namespace tallomar
