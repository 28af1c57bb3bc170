#pragma once

#include "platform/native/XcbReply.h"

#include <cstdlib>
#include <xcb/xcb.h>

// Another program as far as the desktop looks for it: the owner of a selection that announces
// it (a compositing manager's "_NET_WM_CM_S0", a tray's "_NET_SYSTEM_TRAY_S0"), until it ends.
class HeldSelection {
public:
    explicit HeldSelection(const char* selection) : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t owner = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c_, owner, platform::native::internAtom(c_, selection), XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~HeldSelection() { xcb_disconnect(c_); }
    HeldSelection(const HeldSelection&) = delete;
    HeldSelection& operator=(const HeldSelection&) = delete;

private:
    xcb_connection_t* c_;
};
