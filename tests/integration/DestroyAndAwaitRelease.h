#pragma once

#include "WindowOpacity.h"
#include "platform/native/XcbReply.h"

#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

// Destroys a window made on a connection of the test's own to the suite's X server and returns
// once the window manager has let it go, its frame destroyed. Only then may the connection close:
// the next client gets the same window numbers, and a window manager late to let this window go
// would take the next client's window for it, move it to where this one was and take its states
// away.
inline void destroyAndAwaitRelease(xcb_connection_t* c, xcb_window_t window)
{
    using platform::native::XcbReply;
    const xcb_window_t frame = topLevelOf(window);
    xcb_destroy_window(c, window);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !XcbReply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, frame), nullptr));
    }, 10000)) << "the window manager let window " << window << " go";
}
