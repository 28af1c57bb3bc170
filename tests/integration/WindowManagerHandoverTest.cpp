#include "FakeStatusNotifierWatcher.h"
#include "PillWindow.h"
#include "OverlayOnRealDesktop.h"
#include "WindowManager.h"
#include "WindowOpacity.h"
#include "Xdotool.h"
#include "platform/native/Desktop.h"
#include "platform/native/CompositorWatch.h"
#include "platform/native/X11Panel.h"
#include "platform/native/XcbReply.h"
#include "platform/sim/FakeSessionState.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/TestConfig.h"
#include "tallomar/menubar/OverlayBarController.h"
#include "tallomar/menubar/OverlayBarRoot.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <xcb/res.h>

using platform::native::XcbReply;
using tallomar::OverlayBarController;

namespace {

constexpr int waitMs = 10000;
constexpr uint32_t iconicState = 3;

// xfwm4 on the suite's X server, without its compositor; it dies with the test program. With
// `--replace` it takes over from the window manager running.
std::unique_ptr<QProcess> startXfwm(const QStringList& more = {})
{
    auto windowManager = std::make_unique<QProcess>();
    windowManager->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    windowManager->start("xfwm4", QStringList{"--compositor=off", "--sm-client-disable"} + more);
    windowManager->waitForStarted(5000);
    return windowManager;
}

// A window as the server has it, read on a connection of the test's own.
struct OnServer {
    bool mapped = false;
    std::optional<uint32_t> wmState;
    // The process of the client that made the root's child holding it, where that is not the
    // window itself: the window manager that framed it.
    std::optional<qint64> framedBy;
    std::vector<xcb_atom_t> states;
    std::vector<xcb_atom_t> types;
};

std::vector<xcb_atom_t> atoms(xcb_connection_t* c, xcb_window_t window, const char* property)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, platform::native::internAtom(c, property), XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

OnServer onServer(xcb_window_t window)
{
    OnServer on;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    on.mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    const xcb_atom_t wmState = platform::native::internAtom(c, "WM_STATE");
    XcbReply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr));
    if (state && state->format == 32 && xcb_get_property_value_length(state.get()) == 4)
        on.wmState = *static_cast<const uint32_t*>(xcb_get_property_value(state.get()));
    if (const xcb_window_t frame = topLevelOf(window); frame != window) {
        xcb_res_client_id_spec_t spec{frame, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        XcbReply<xcb_res_query_client_ids_reply_t> ids(
            xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
        if (ids) {
            const auto it = xcb_res_query_client_ids_ids_iterator(ids.get());
            if (it.rem && xcb_res_client_id_value_value_length(it.data) >= 1)
                on.framedBy = *xcb_res_client_id_value_value(it.data);
        }
    }
    on.states = atoms(c, window, "_NET_WM_STATE");
    on.types = atoms(c, window, "_NET_WM_WINDOW_TYPE");
    xcb_disconnect(c);
    return on;
}

// What the pill asks of the window manager, kept by it: above others, out of the taskbar and
// pager, on every workspace, a dock.
bool whole(const OnServer& on)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto has = [&](const std::vector<xcb_atom_t>& atoms, const char* name) {
        return std::find(atoms.begin(), atoms.end(), platform::native::internAtom(c, name)) != atoms.end();
    };
    const bool asked = has(on.states, "_NET_WM_STATE_ABOVE") && has(on.states, "_NET_WM_STATE_SKIP_TASKBAR")
        && has(on.states, "_NET_WM_STATE_SKIP_PAGER") && has(on.states, "_NET_WM_STATE_STICKY")
        && has(on.types, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_disconnect(c);
    return asked;
}

// Stopped by a signal, as /proc has the process.
bool stopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) == "T";
}

} // namespace

// The floating pill under xfwm4, which hands its windows over when it ends or is replaced
// (`xfwm4 --replace`, as Xfce restarts it); the sampling runs on fake time, the X server answers
// for real.
class WindowManagerHandover : public ::testing::Test, public OverlayOnRealDesktop {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(trayStarted);
        windowManager = startXfwm();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return windowManager->state() != QProcess::Running || windowManagerFramesWindows();
        }, waitMs));
        ASSERT_EQ(windowManager->state(), QProcess::Running) << "xfwm4 is listed in scripts/packages.txt";
        controller.start();
        for (int i = 0; i < 2; ++i)
            scheduler.advance(OverlayBarController::pollSeconds);
        pill = pillWindow();
        ASSERT_NE(pill, XCB_NONE);
        ASSERT_TRUE(framedByTheWindowManager());
    }

    void TearDown() override
    {
        controller.stop();
        stopWindowManager(windowManager);
    }

    bool framedByTheWindowManager()
    {
        return QTest::qWaitFor([&] { return onServer(pill).framedBy == windowManager->processId(); }, waitMs);
    }
    // Ended and started again, or replaced: the new one has framed the pill once the old one is gone.
    void handOver(bool replace)
    {
        const auto old = std::move(windowManager);
        if (replace)
            windowManager = startXfwm({"--replace"});
        else
            old->terminate();
        ASSERT_TRUE(old->waitForFinished(waitMs) || old->state() == QProcess::NotRunning);
        if (!replace)
            windowManager = startXfwm();
        ASSERT_TRUE(framedByTheWindowManager());
    }
    // Sampling steps, each followed by the engine's question, until the answer is `visible`.
    bool seenUntil(bool visible)
    {
        return QTest::qWaitFor([&] {
            scheduler.advance(OverlayBarController::pollSeconds);
            controller.evaluate(false);
            return placement.takeAccountingAnswer() == visible;
        }, waitMs);
    }

    std::unique_ptr<QProcess> windowManager;
    xcb_window_t pill = XCB_NONE;
};

// The pill alone on screen, a window xfwm4 never restacks and so publishes no stacking for: it is
// seen under one started before it, and again once the window manager, ended and started again or
// replaced, has framed it anew.
TEST_F(WindowManagerHandover, ThePillIsSeenAgainOnceTheWindowManagerRestartsOrIsReplaced)
{
    ASSERT_TRUE(seenUntil(true));
    for (const bool replace : {false, true, false}) {
        SCOPED_TRACE(replace ? "replaced" : "ended and started again");
        ASSERT_NO_FATAL_FAILURE(handOver(replace));
        EXPECT_TRUE(seenUntil(true));
        EXPECT_TRUE(controller.showsPill());
    }
}

// Minimized when the window manager is replaced, the pill is mapped on the root by the one that
// leaves and taken over still iconic by the new one, its own window mapped, its frame not. It is
// asked back all the same, and back whole.
TEST_F(WindowManagerHandover, APillMinimizedWhenTheWindowManagerIsReplacedComesBack)
{
    ASSERT_TRUE(seenUntil(true));
    ASSERT_TRUE(xdotool({"windowminimize", QString::number(pill)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onServer(pill).wmState == iconicState; }, waitMs));
    ASSERT_NO_FATAL_FAILURE(handOver(true));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const OnServer on = onServer(pill);
        return on.wmState == iconicState && on.mapped;
    }, waitMs)) << "held iconic while mapped";

    EXPECT_TRUE(seenUntil(true));
    const OnServer on = onServer(pill);
    EXPECT_EQ(on.framedBy, windowManager->processId());
    EXPECT_TRUE(whole(on));
}

// Unmapped by another program, the pill is withdrawn by the window manager and loses what it
// asked of it; it comes back with all of it. One just ordered in, whose mapping the window
// manager has not taken up yet, is not withdrawn.
TEST_F(WindowManagerHandover, APillWithdrawnByAnotherProgramComesBackWhole)
{
    ASSERT_TRUE(seenUntil(true));
    ASSERT_TRUE(xdotool({"windowunmap", QString::number(pill)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !onServer(pill).mapped && !onServer(pill).framedBy; }, waitMs));

    EXPECT_TRUE(seenUntil(true));
    EXPECT_TRUE(whole(onServer(pill)));

    platform::native::X11Panel panel(desktop.x, std::make_shared<platform::native::CompositorWatch>(),
                                     desktop.windowList, desktop.virtualDesktops);
    panel.setFrame(platform::Rect{100, 100, 120, 40});
    ::kill(windowManager->processId(), SIGSTOP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped(windowManager->processId()); }, waitMs));
    panel.orderFront();
    EXPECT_FALSE(onServer(panel.windowNumber()).mapped);
    EXPECT_FALSE(panel.isMinimized()) << "its mapping waits for the window manager";
    ::kill(windowManager->processId(), SIGCONT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isUncovered(); }, waitMs));
    EXPECT_FALSE(panel.isMinimized());
}

// Shown while the window manager that takes its mapping up is stopped, and that one killed, the
// pill's map request is lost with it: the next window manager, finding it unmapped, leaves it so.
// Once that one is heard from, the pill is shown anew, and back whole.
TEST_F(WindowManagerHandover, APillWhoseShowingIsLostIsShownAnewWhole)
{
    ASSERT_TRUE(seenUntil(true));
    controller.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !onServer(pill).framedBy; }, waitMs)) << "let go";
    ::kill(windowManager->processId(), SIGSTOP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped(windowManager->processId()); }, waitMs));
    controller.start();
    stopWindowManager(windowManager);
    windowManager = startXfwm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowManagerFramesWindows(); }, waitMs));
    ASSERT_FALSE(onServer(pill).mapped) << "its showing was lost";

    EXPECT_TRUE(seenUntil(true));
    const OnServer on = onServer(pill);
    EXPECT_EQ(on.framedBy, windowManager->processId());
    EXPECT_TRUE(whole(on));
}
