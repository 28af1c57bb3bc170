#pragma once

#include "platform/native/XcbReply.h"

#include <cstdlib>
#include <xcb/xcb.h>

// Another program's panel along an edge of the screen: a dock window that reserves its strip,
// so that a window manager takes the strip out of the work area.
class DockWindow {
public:
    enum class Edge { top, bottom };

    // On `display`, $DISPLAY when none is given.
    DockWindow(Edge edge, int thickness, const char* display = nullptr) : c_(xcb_connect(display, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const int width = screen->width_in_pixels;
        const int y = edge == Edge::top ? 0 : screen->height_in_pixels - thickness;
        window_ = xcb_generate_id(c_);
        const uint32_t background = screen->black_pixel;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, int16_t(y), uint16_t(width),
                          uint16_t(thickness), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          &background);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each strip along its edge.
        uint32_t strut[12] = {};
        strut[edge == Edge::top ? 2 : 3] = uint32_t(thickness);
        strut[edge == Edge::top ? 9 : 11] = uint32_t(width - 1);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                            12, strut);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~DockWindow() { xcb_disconnect(c_); }
    DockWindow(const DockWindow&) = delete;

    xcb_window_t id() const { return window_; }
    DockWindow& operator=(const DockWindow&) = delete;

private:
    xcb_atom_t atom(const char* name) { return platform::native::internAtom(c_, name); }

    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
};
