/*
 * Opens an xcb connection on demand and keeps with it the root window and the EWMH atoms, which
 * are given up when it closes. connect() has to come first in a reading, since the other calls use
 * whatever connection it left and open none themselves. The watches handed out call back into this
 * object, so they must not outlive it.
 */
#include "platform/native/XConnection.h"

#include <QPointer>
#include <cstdlib>
#include <xcb/randr.h>

namespace platform::native {

XConnection::XConnection(QByteArray displayName, Events events) : displayName_(std::move(displayName)), events_(events)
{
}

XConnection::~XConnection() { close(); }

xcb_connection_t* XConnection::connect()
{
    // A connection in error never recovers, so it is closed here and the next test opens a new one
    // within the same call.
    if (connection_ && xcb_connection_has_error(connection_))
        close();
    if (!connection_ && !open())
        return nullptr;
    if (events_ == Events::discarded)
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    return connection_;
}

bool XConnection::hasExtension(xcb_extension_t* extension)
{
    xcb_connection_t* c = get();
    if (!c || xcb_connection_has_error(c))
        return false;
    // xcb caches this answer and owns it, so it must not be freed.
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

std::unique_ptr<QSocketNotifier> XConnection::watchEvents(std::function<void()> takeEvents)
{
    // Needs a connect() that succeeded: the descriptor is read from this connection at once.
    xcb_connection_t* watched = get();
    auto notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(watched), QSocketNotifier::Read);
    // Becomes null if takeEvents destroys the notifier, which the check after that call relies on.
    const QPointer<QSocketNotifier> readable(notifier.get());
    const auto onReadable = [this, watched, readable, takeEvents = std::move(takeEvents)] {
        takeEvents();
        // A closed connection stays readable; it is opened again on the next reading. Taking
        // the events may have closed it already, and dropped this watch with it.
        if (readable && (connection_ != watched || xcb_connection_has_error(watched)))
            readable->setEnabled(false);
    };
    QObject::connect(readable, &QSocketNotifier::activated, readable, onReadable);
    return notifier;
}

std::unique_ptr<QSocketNotifier> XConnection::watchRoot(uint32_t rootEvents, std::function<void()> takeEvents)
{
    xcb_connection_t* c = get();
    auto notifier = watchEvents(std::move(takeEvents));
    // This replaces the whole mask this client has on the root, so rootEvents must name every
    // event wanted there.
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &rootEvents);
    if (!hasExtension(&xcb_randr_id))
        return notifier;
    // The server tells a client only of what the version it announced knows.
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    xcb_randr_select_input(c, root_,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                               | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    return notifier;
}

bool XConnection::open()
{
    int screenNumber = 0;
    // xcb_connect gives back an object even when it fails, which still has to be disconnected;
    // hence the close() on error.
    connection_ = xcb_connect(displayName_.isEmpty() ? nullptr : displayName_.constData(), &screenNumber);
    screenNumber_ = screenNumber;
    if (xcb_connection_has_error(connection_)) {
        close();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Screens can only be walked in order: for screen 1, one step is taken. If the number lies
    // past the last screen, rem reaches 0 and opening fails.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        close();
        return false;
    }
    root_ = screens.data->root;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr);
    if (!ewmhReady_) {
        close();
        return false;
    }
    // Counted only once everything is set up, so a failed attempt does not look like a new
    // connection.
    ++openings_;
    return true;
}

void XConnection::close()
{
    // Works at whatever stage opening stopped, and when called again: each resource is released
    // only if held, then reset.
    if (ewmhReady_)
        xcb_ewmh_connection_wipe(&ewmh_);
    ewmhReady_ = false;
    ewmh_ = {};
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
    root_ = XCB_NONE;
}

} // namespace platform::native
