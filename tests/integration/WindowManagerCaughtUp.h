#pragma once

#include "platform/native/XcbReply.h"

#include <QTest>
#include <xcb/xcb.h>

// True once the window manager of $DISPLAY has handled all that the server sent it before the
// call: it answers a request for a window's frame extents in its turn.
inline bool windowManagerCaughtUp()
{
    using platform::native::XcbReply;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = platform::native::internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    const xcb_atom_t extents = platform::native::internAtom(c, "_NET_FRAME_EXTENTS");
    const bool answered = QTest::qWaitFor([&] {
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        return reply && reply->format == 32;
    }, 10000);
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
    return answered;
}
