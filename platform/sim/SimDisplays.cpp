/*
 * Keeps the display arrangement and builds two kinds of display for it. In these coordinates y
 * grows upwards, so a menu bar or notch is taken off the height while the origin stays put.
 */
#include "platform/sim/SimDisplays.h"

namespace platform::sim {

std::optional<Display> SimDisplays::mainDisplay() const
{
    if (displays_.empty())
        return std::nullopt;
    // The index is not checked when set and outlives a new arrangement; one past the end falls
    // back to the first display.
    return displays_[mainIndex_ < displays_.size() ? mainIndex_ : 0];
}

void SimDisplays::setDisplays(std::vector<Display> displays)
{
    displays_ = std::move(displays);
    Q_EMIT changed();
}

void SimDisplays::setMainIndex(std::size_t index)
{
    mainIndex_ = index;
    Q_EMIT changed();
}

Display SimDisplays::builtIn14Inch(quint32 number, double notchWidth, double notchHeight)
{
    Display display;
    display.number = number;
    display.frame = Rect{0, 0, 1512, 982};
    display.visibleFrame = Rect{0, 0, 1512, 982 - notchHeight};
    display.topSafeAreaInset = notchHeight;
    // What the notch leaves on either side: (1512 - 185) / 2 = 663.5 points, so by default the
    // right area starts at 848.5.
    const double sideWidth = (display.frame.width - notchWidth) / 2;
    const double top = display.frame.maxY() - notchHeight;
    display.auxiliaryTopLeftArea = Rect{0, top, sideWidth, notchHeight};
    display.auxiliaryTopRightArea = Rect{sideWidth + notchWidth, top, sideWidth, notchHeight};
    display.scale = 2;
    return display;
}

Display SimDisplays::external(quint32 number, const Rect& frame, double menuBarHeight, double scale)
{
    Display display;
    display.number = number;
    display.frame = frame;
    // The gap between the tops of the two frames is what SimMenuBar reads as the menu bar height.
    display.visibleFrame = Rect{frame.x, frame.y, frame.width, frame.height - menuBarHeight};
    display.scale = scale;
    return display;
}

} // namespace platform::sim
