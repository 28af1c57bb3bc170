#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace platform::native {

// Our own connection to the X server, for the readings Qt does not give. Opened on first use
// and again after the server dropped it.
class XConnection {
public:
    // A connection shared by several readers throws its events away; one that a single reader
    // owns keeps them for it.
    enum class Events { discarded, kept };

    // An empty display name takes $DISPLAY.
    explicit XConnection(QByteArray displayName = {}, Events events = Events::discarded);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Called once at the start of each reading: reopens a connection the server dropped and,
    // unless its events are kept, empties the event queue (readers pass no error pointer to
    // their replies, so errors land there). Null while no server can be reached.
    xcb_connection_t* connect();
    // Moves each time a connection is opened: what was selected on the old one is gone.
    quint64 openings() const { return openings_; }
    // The connection connect() gave, unchanged for the rest of the reading: a reading never
    // has its connection closed under it. Null when connect() found none.
    xcb_connection_t* get() const { return connection_; }
    // The three below belong to that same connection.
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }
    xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
    bool hasExtension(xcb_extension_t* extension);
    // For a connection that keeps its events: calls takeEvents from the event loop as events
    // arrive, for as long as the returned notifier lives and the connection stays open.
    std::unique_ptr<QSocketNotifier> watchEvents(std::function<void()> takeEvents);
    // The same, once rootEvents are selected on the root window, and RandR's screen, CRTC and
    // output changes.
    std::unique_ptr<QSocketNotifier> watchRoot(uint32_t rootEvents, std::function<void()> takeEvents);
    const QByteArray& displayName() const { return displayName_; }

private:
    bool open();
    void close();

    QByteArray displayName_;
    Events events_;
    quint64 openings_ = 0;
    xcb_connection_t* connection_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    xcb_window_t root_ = XCB_NONE;
    int screenNumber_ = 0;
};

} // namespace platform::native
