#pragma once

#include "platform/Panels.h"

namespace platform {
class VirtualDesktops;
class WindowList;
} // namespace platform

namespace platform::native {

class XConnection;

class X11Panels final : public Panels {
public:
    X11Panels(std::shared_ptr<XConnection> x, const WindowList& windows, const VirtualDesktops& desktops);

    std::unique_ptr<Panel> createPanel() override;

private:
    std::shared_ptr<XConnection> x_;
    const WindowList& windows_;
    const VirtualDesktops& desktops_;
};

} // namespace platform::native
