#pragma once

#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <QByteArray>
#include <QRect>
#include <cstdlib>
#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

// Another program that draws in the compositing overlay window, with a window of its own there:
// a screen locker, or a compositing manager (the owner of "_NET_WM_CM_S0") that draws the desktop
// in it and lets the pointer through it, as compositing managers do. Its windows and its hold on
// the overlay end with it.
class OverlayDrawer {
public:
    enum class Kind { locker, compositor };

    // `area` in X's pixels; the whole screen where empty.
    explicit OverlayDrawer(Kind kind, const QByteArray& display = {}, QRect area = {})
        : c_(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (area.isEmpty())
            area = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        std::free(xcb_composite_query_version_reply(
            c_, xcb_composite_query_version(c_, XCB_COMPOSITE_MAJOR_VERSION, XCB_COMPOSITE_MINOR_VERSION), nullptr));
        platform::native::XcbReply<xcb_composite_get_overlay_window_reply_t> overlay(
            xcb_composite_get_overlay_window_reply(c_, xcb_composite_get_overlay_window(c_, screen->root), nullptr));
        if (!overlay)
            return;
        window_ = xcb_generate_id(c_);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, overlay->overlay_win, area.x(), area.y(), area.width(),
                          area.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (kind == Kind::compositor) {
            xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                                 overlay->overlay_win, 0, 0, 0, nullptr);
            xcb_set_selection_owner(c_, window_, platform::native::internAtom(c_, "_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        }
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~OverlayDrawer() { xcb_disconnect(c_); }
    OverlayDrawer(const OverlayDrawer&) = delete;
    OverlayDrawer& operator=(const OverlayDrawer&) = delete;

    // None where the server has no overlay window to give.
    xcb_window_t window() const { return window_; }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
};
