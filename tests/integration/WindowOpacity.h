#pragma once

#include "platform/native/XcbReply.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

// Sets a window's _NET_WM_WINDOW_OPACITY from another client, as xprop does, from 0 (not drawn)
// to 1 (opaque), or removes it; on `display`, $DISPLAY when none is given.
inline void setWindowOpacity(xcb_window_t window, std::optional<double> opacity, const char* display = nullptr)
{
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const xcb_atom_t property = platform::native::internAtom(c, "_NET_WM_WINDOW_OPACITY");
    if (opacity) {
        const auto value = uint32_t(*opacity * 0xFFFFFFFFu);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 1, &value);
    } else {
        xcb_delete_property(c, window, property);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// The root's child that holds a window: the window manager's frame around it, or the window itself.
inline xcb_window_t topLevelOf(xcb_window_t window, const char* display = nullptr)
{
    using platform::native::XcbReply;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    xcb_window_t top = window;
    for (;;) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        top = tree->parent;
    }
    xcb_disconnect(c);
    return top;
}
