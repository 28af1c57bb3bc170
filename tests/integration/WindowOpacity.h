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

// The _NET_WM_WINDOW_OPACITY set on a window, as it is stored; none when it has none.
inline std::optional<uint32_t> askedOpacity(xcb_window_t window, const char* display = nullptr)
{
    using platform::native::XcbReply;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const xcb_atom_t property = platform::native::internAtom(c, "_NET_WM_WINDOW_OPACITY");
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    std::optional<uint32_t> opacity;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4)
        opacity = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    xcb_disconnect(c);
    return opacity;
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
