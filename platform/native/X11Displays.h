#pragma once

#include "platform/Displays.h"

#include <memory>

class QScreen;

namespace platform::native {

class XConnection;

// Qt's screens, numbered by their RandR output, with the window manager's work area
// (_NET_WORKAREA of the current desktop) as the visible frame. Linux displays have no notch;
// the main display is the primary one, and there is no menu bar of the system's own.
class X11Displays final : public Displays {
public:
    explicit X11Displays(std::shared_ptr<XConnection> x);

    std::vector<Display> displays() const override;
    std::optional<Display> mainDisplay() const override;
    Point pointerLocation() const override;
    double statusBarThickness() const override { return 0; }

private:
    void watch(QScreen* screen);

    std::shared_ptr<XConnection> x_;
};

} // namespace platform::native
