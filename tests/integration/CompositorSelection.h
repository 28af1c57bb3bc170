/*
 * Owns _NET_WM_CM_S0 through a 1x1 input-only window, never mapped, on a connection kept open for
 * the object's lifetime.
 */
#pragma once

#include "platform/native/XcbReply.h"

#include <cstdlib>
#include <xcb/xcb.h>

// Stands in for a compositing manager: it holds the selection that announces one, until it ends.
class CompositorSelection {
public:
    CompositorSelection() : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t owner = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c_, owner, platform::native::internAtom(c_, "_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        // Waiting for this reply means the server has handled the requests before it, so the
        // selection request is processed before the constructor returns.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    // Closing the connection destroys the owner window, which leaves the selection without an
    // owner.
    ~CompositorSelection() { xcb_disconnect(c_); }
    CompositorSelection(const CompositorSelection&) = delete;
    CompositorSelection& operator=(const CompositorSelection&) = delete;

private:
    xcb_connection_t* c_;
};
