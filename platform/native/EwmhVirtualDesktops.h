#pragma once

#include "platform/VirtualDesktops.h"

#include <memory>

namespace platform::native {

class XConnection;

// The window manager's desktops (_NET_CURRENT_DESKTOP, _NET_WM_DESKTOP); nothing without a
// window manager that keeps them.
class EwmhVirtualDesktops final : public VirtualDesktops {
public:
    explicit EwmhVirtualDesktops(std::shared_ptr<XConnection> x);

    std::optional<quint32> currentDesktop() const override;
    std::optional<quint32> desktopOf(quint32 window) const override;

private:
    std::shared_ptr<XConnection> x_;
};

} // namespace platform::native
