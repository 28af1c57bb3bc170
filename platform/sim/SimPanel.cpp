/*
 * Keeps a test panel's state in memory and reports a move only when a visible panel's mapped frame
 * changes.
 */
#include "platform/sim/SimPanel.h"

#include "platform/sim/SimVirtualDesktops.h"

namespace platform::sim {

SimPanel::SimPanel(const SimVirtualDesktops& desktops, std::function<void(SimPanel*)> onDestroyed)
    : desktops_(desktops), onDestroyed_(std::move(onDestroyed))
{
}

SimPanel::~SimPanel()
{
    if (onDestroyed_)
        onDestroyed_(this);
}

void SimPanel::orderFront()
{
    // Only a hidden panel joins the current workspace; one already visible keeps its own.
    if (!visible_)
        workspace_ = desktops_.currentDesktop();
    visible_ = true;
    minimized = false;
    ++frontOrders_;
}

void SimPanel::setFrame(const Rect& frame)
{
    const Rect before = mappedFrame();
    frame_ = frame;
    if (visible_ && mappedFrame() != before && onMoved)
        onMoved();
}

void SimPanel::setWindowManagerShiftY(double shiftY)
{
    const Rect before = mappedFrame();
    windowManagerShiftY_ = shiftY;
    if (visible_ && mappedFrame() != before && onMoved)
        onMoved();
}

Rect SimPanel::mappedFrame() const
{
    if (!visible_)
        return frame_;
    // With a shift of 5, a frame at y 10 maps to y 15.
    return Rect{frame_.x, frame_.y + windowManagerShiftY_, frame_.width, frame_.height};
}

bool SimPanel::isOnActiveWorkspace() const
{
    // An empty workspace_ is ruled out first, since two empty optionals compare equal.
    return onAllWorkspaces_ || (workspace_ && workspace_ == desktops_.currentDesktop());
}

} // namespace platform::sim
