#pragma once

#include "platform/EventMonitors.h"

#include <QByteArray>
#include <memory>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace platform::native {

// Input seen through XInput 2 raw events on the root window, which every client may watch
// without a grab, and the window manager's _NET_ACTIVE_WINDOW. On a connection of its own, as
// its events must not be drained by readings. The Command key is the Super key here, Option
// is Alt. A server that lacks XInput 2 or drops the connection leaves the monitors silent.
class X11EventMonitors final : public EventMonitors {
    Q_OBJECT
public:
    // An empty display name takes $DISPLAY.
    explicit X11EventMonitors(const QByteArray& displayName = {});
    ~X11EventMonitors() override;

    ModifierKeys modifiersHeld() const override;

private:
    void readEvents();
    void handle(const xcb_generic_event_t* event);
    bool pointerIsOverOurWindow() const;
    std::vector<xcb_window_t> clientList() const;
    std::vector<xcb_window_t> ourTopLevels() const;
    xcb_window_t topLevelOf(xcb_window_t window) const;
    xcb_window_t activeWindow() const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t activeWindowAtom_ = XCB_NONE;
    xcb_atom_t clientListAtom_ = XCB_NONE;
    uint8_t inputOpcode_ = 0;
    xcb_window_t lastActive_ = XCB_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::native
