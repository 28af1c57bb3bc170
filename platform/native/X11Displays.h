#pragma once

#include "platform/Displays.h"
#include "platform/native/XConnection.h"

#include <QHash>
#include <QRect>
#include <QSocketNotifier>
#include <memory>
#include <optional>

class QScreen;

namespace platform::native {

// Qt's screens, numbered by their RandR output, with the window manager's work area
// (_NET_WORKAREA of the current desktop) as the visible frame. Linux displays have no notch;
// the main display is the primary one, and there is no menu bar of the system's own. A server
// without RandR has no outputs: its X screen is the one display, numbered by its root window.
//
// What the server says (the output ids, the work area) is read once and kept until it reports a
// change: RandR's screen and output changes, the root resized, or the root's work area or
// current desktop rewritten. The events that have arrived are taken before each answer, which
// costs no round trip; a connection of its own keeps them for it.
class X11Displays final : public Displays {
public:
    // An empty display name takes $DISPLAY.
    explicit X11Displays(QByteArray displayName = {});

    std::vector<Display> displays() const override;
    std::optional<Display> mainDisplay() const override;
    Point pointerLocation() const override;
    double statusBarThickness() const override { return 0; }

private:
    struct ServerReadings {
        // Nothing without RandR.
        std::optional<QHash<QString, quint32>> outputIds;
        xcb_window_t root = XCB_NONE;
        std::optional<QRect> workArea;
    };

    // Asked together, as every wait for an answer is a round trip to the server.
    static ServerReadings readServer(XConnection& x);
    void watch(QScreen* screen);
    // Opens the connection and selects the events when needed; null while no server answers.
    xcb_connection_t* openConnection() const;
    // What the server says, read again only after it told of a change.
    const ServerReadings& server() const;
    // Forgets what was read when an arrived event tells of a change to it.
    void takeEvents() const;

    mutable XConnection x_;
    mutable std::unique_ptr<QSocketNotifier> notifier_;
    mutable quint64 watchedOpening_ = 0;
    mutable std::optional<ServerReadings> kept_;
};

} // namespace platform::native
