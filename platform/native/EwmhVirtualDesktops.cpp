#include "platform/native/EwmhVirtualDesktops.h"

#include <cstdlib>

namespace platform::native {

EwmhVirtualDesktops::EwmhVirtualDesktops(QByteArray displayName)
    : x_(std::move(displayName), XConnection::Events::kept)
{
}

bool EwmhVirtualDesktops::connect() const
{
    // Its socket is closed when the connection is opened again.
    if (x_.get() && xcb_connection_has_error(x_.get()))
        notifier_.reset();
    if (!x_.connect()) {
        current_.reset();
        windowDesktops_.clear();
        return false;
    }
    if (x_.openings() != watchedOpening_) {
        // Nothing is selected on a new connection yet, and what was known may be another server's.
        notifier_ = x_.watchRoot(XCB_EVENT_MASK_PROPERTY_CHANGE, [this] { takeEvents(); });
        watchedOpening_ = x_.openings();
        current_.reset();
        windowDesktops_.clear();
    }
    takeEvents();
    return true;
}

std::optional<quint32> EwmhVirtualDesktops::currentDesktop() const
{
    if (!connect())
        return std::nullopt;
    if (!current_) {
        xcb_ewmh_connection_t* ewmh = x_.ewmh();
        uint32_t desktop = 0;
        current_ = xcb_ewmh_get_current_desktop_reply(ewmh, xcb_ewmh_get_current_desktop(ewmh, x_.screenNumber()),
                                                      &desktop, nullptr)
            ? std::optional<quint32>(desktop)
            : std::nullopt;
    }
    return *current_;
}

std::optional<quint32> EwmhVirtualDesktops::desktopOf(quint32 window) const
{
    if (!connect())
        return std::nullopt;
    if (const auto known = windowDesktops_.constFind(window); known != windowDesktops_.constEnd())
        return *known;
    // Selected before the property is read, so that no later change goes untold.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_.get(), window, XCB_CW_EVENT_MASK, &events);
    xcb_ewmh_connection_t* ewmh = x_.ewmh();
    uint32_t desktop = 0;
    const std::optional<quint32> answer =
        xcb_ewmh_get_wm_desktop_reply(ewmh, xcb_ewmh_get_wm_desktop(ewmh, window), &desktop, nullptr)
        ? std::optional<quint32>(desktop)
        : std::nullopt;
    windowDesktops_.insert(window, answer);
    return answer;
}

void EwmhVirtualDesktops::takeEvents() const
{
    xcb_connection_t* c = x_.get();
    const xcb_ewmh_connection_t* ewmh = x_.ewmh();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->atom == ewmh->_NET_CURRENT_DESKTOP && notify->window == x_.root())
                current_.reset();
            else if (notify->atom == ewmh->_NET_WM_DESKTOP)
                windowDesktops_.remove(notify->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            // Its number may come back as another window's.
            windowDesktops_.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        } else if (event->response_type == 0) {
            // A window gone before it was selected: asked again, it is read again.
            windowDesktops_.remove(reinterpret_cast<xcb_generic_error_t*>(event)->resource_id);
        }
        std::free(event);
    }
}

} // namespace platform::native
