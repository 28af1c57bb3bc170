#pragma once

#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <QProcess>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

// Whether the window manager of $DISPLAY frames a window mapped now. It announces itself before
// it is ready and may miss a window mapped in between, so only a framed window tells.
inline bool windowManagerFramesWindows()
{
    platform::native::XConnection x;
    xcb_connection_t* c = x.connect();
    if (!c)
        return false;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, x.root(), 0, 0, 20, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, probe);
    xcb_flush(c);
    const bool framed = QTest::qWaitFor([&] {
        platform::native::XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr));
        return tree && tree->parent != x.root();
    }, 300);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return framed;
}

// A window manager with workspaces on the suite's X server, for the suites that need one,
// returned once it frames windows; it dies with the test program.
inline std::unique_ptr<QProcess> startWindowManager()
{
    auto windowManager = std::make_unique<QProcess>();
    windowManager->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    windowManager->start("openbox", {"--sm-disable"});
    if (windowManager->waitForStarted(5000)) {
        // One that never frames a window fails the suite's own checks.
        [[maybe_unused]] const bool framing = QTest::qWaitFor(
            [&] { return windowManager->state() != QProcess::Running || windowManagerFramesWindows(); }, 10000);
    }
    return windowManager;
}

inline void stopWindowManager(std::unique_ptr<QProcess>& windowManager)
{
    windowManager->kill();
    windowManager->waitForFinished(5000);
    windowManager.reset();
}
