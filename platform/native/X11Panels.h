#pragma once

#include "platform/Panels.h"

#include <memory>

namespace platform {
class VirtualDesktops;
class WindowList;
} // namespace platform

namespace platform::native {

class CompositorWatch;
class XConnection;

// Panels on the display of `x`, sharing one watch of the compositing manager.
class X11Panels final : public Panels {
public:
    X11Panels(std::shared_ptr<XConnection> x, const WindowList& windows, const VirtualDesktops& desktops);

    std::unique_ptr<Panel> createPanel() override;

private:
    std::shared_ptr<XConnection> x_;
    std::shared_ptr<CompositorWatch> compositor_;
    const WindowList& windows_;
    const VirtualDesktops& desktops_;
};

} // namespace platform::native
