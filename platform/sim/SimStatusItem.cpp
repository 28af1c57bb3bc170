/*
 * Keeps the simulated item's length and frame, and decides whether a click gets through.
 */
#include "platform/sim/SimStatusItem.h"

namespace platform::sim {

void SimStatusItem::setLength(double points)
{
    length_ = points;
    if (onLengthChanged)
        onLengthChanged();
}

void SimStatusItem::setWindowFrame(std::optional<Rect> frame)
{
    // An unchanged frame is not announced, whereas setLength() announces even an equal length.
    if (frame == windowFrame_)
        return;
    windowFrame_ = frame;
    if (onFrameChanged)
        onFrameChanged();
}

bool SimStatusItem::click(Click button, std::optional<PressTime> press)
{
    if (!visible_ || !enabled_ || !windowFrame_ || windowFrame_->width <= 0 || !onClick)
        return false;
    onClick(button, press);
    return true;
}

} // namespace platform::sim
