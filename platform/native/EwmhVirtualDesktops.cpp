#include "platform/native/EwmhVirtualDesktops.h"

#include "platform/native/XConnection.h"

namespace platform::native {

EwmhVirtualDesktops::EwmhVirtualDesktops(std::shared_ptr<XConnection> x) : x_(std::move(x)) {}

std::optional<quint32> EwmhVirtualDesktops::currentDesktop() const
{
    if (!x_->connect())
        return std::nullopt;
    xcb_ewmh_connection_t* ewmh = x_->ewmh();
    uint32_t desktop = 0;
    if (!xcb_ewmh_get_current_desktop_reply(ewmh, xcb_ewmh_get_current_desktop(ewmh, x_->screenNumber()), &desktop,
                                            nullptr))
        return std::nullopt;
    return desktop;
}

std::optional<quint32> EwmhVirtualDesktops::desktopOf(quint32 window) const
{
    if (!x_->connect())
        return std::nullopt;
    xcb_ewmh_connection_t* ewmh = x_->ewmh();
    uint32_t desktop = 0;
    if (!xcb_ewmh_get_wm_desktop_reply(ewmh, xcb_ewmh_get_wm_desktop(ewmh, window), &desktop, nullptr))
        return std::nullopt;
    return desktop;
}

} // namespace platform::native
