#include "DestroyAndAwaitRelease.h"
#include "HeldSelection.h"
#include "OverlayDrawer.h"
#include "PillWindow.h"
#include "OverlayOnRealDesktop.h"
#include "DockWindow.h"
#include "FakeStatusNotifierWatcher.h"
#include "WindowManager.h"
#include "WindowOpacity.h"
#include "Xdotool.h"
#include "platform/native/Desktop.h"
#include "platform/native/XcbReply.h"
#include "platform/sim/FakeSessionState.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/StderrLines.h"
#include "support/TestConfig.h"
#include "tallomar/menubar/OverlayBarController.h"
#include "tallomar/menubar/OverlayBarRoot.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <optional>
#include <gtest/gtest.h>

using platform::Rect;
using Windows = std::vector<platform::WindowList::Window>;
using tallomar::OverlayBarController;
using tallomar::PillPlacement;

namespace {

constexpr int waitMs = 10000;

// The floating pill on the real display of the session, under a window manager with
// workspaces; the sampling runs on fake time, the X server answers for real.
struct OverlayOnX11 : ::testing::Test, OverlayOnRealDesktop {
    static void SetUpTestSuite() { windowManager = startWindowManager(); }
    static void TearDownTestSuite() { stopWindowManager(windowManager); }

    void SetUp() override
    {
        ASSERT_TRUE(trayStarted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.virtualDesktops.currentDesktop().has_value(); }, waitMs))
            << "openbox is listed in scripts/packages.txt";
        xdotool({"set_desktop", "0"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.virtualDesktops.currentDesktop() == 0u; }, waitMs));
    }

    // Sampling steps until the pill has settled.
    void settle()
    {
        controller.start();
        for (int i = 0; i < 2; ++i)
            scheduler.advance(OverlayBarController::pollSeconds);
    }
    // Sampling steps until `done`.
    bool stepsUntil(const std::function<bool()>& done)
    {
        return QTest::qWaitFor([&] {
            scheduler.advance(OverlayBarController::pollSeconds);
            return done();
        }, waitMs);
    }
    // Sampling steps, each followed by the engine's question, until the answer is `visible`.
    bool seenUntil(bool visible)
    {
        return stepsUntil([&] {
            controller.evaluate(false);
            return placement.takeAccountingAnswer() == visible;
        });
    }
    // The engine's question, asked until the X server's answer is `visible`.
    bool answersUntil(bool visible)
    {
        return QTest::qWaitFor([&] {
            controller.evaluate(false);
            return placement.takeAccountingAnswer() == visible;
        }, waitMs);
    }
    // The engine's question, asked once: as soon as a reader that keeps nothing sees `cover`
    // over `pill`, the kept window list must see it too.
    bool answerOnceCovered(const QWidget& cover, const Rect& pill)
    {
        const auto covered = [&] {
            const auto windows = platform::native::X11WindowList().windows().value_or(Windows{});
            const auto over = std::find_if(windows.begin(), windows.end(),
                                           [&](const auto& w) { return w.number == cover.winId(); });
            const auto under = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.bounds == pill; });
            return under != windows.end() && over < under && over->isOnScreen && over->bounds
                && over->bounds->minX() <= pill.minX() && over->bounds->maxX() >= pill.maxX()
                && over->bounds->minY() <= pill.minY() && over->bounds->maxY() >= pill.maxY();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] {
            xdotool({"windowraise", QString::number(cover.winId())});
            return covered();
        }, waitMs));
        controller.evaluate(false);
        return placement.takeAccountingAnswer();
    }
    // Hidden, and let go by the window manager. Shown again before that, it would be managed
    // anew and then lose the states that the late withdrawal takes away, keep-above among them.
    static void withdraw(QWidget& window)
    {
        window.hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !managed(xcb_window_t(window.winId())); }, waitMs));
    }
    static bool managed(xcb_window_t window)
    {
        using platform::native::XcbReply;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t clients = platform::native::internAtom(c, "_NET_CLIENT_LIST");
        XcbReply<xcb_get_property_reply_t> list(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, clients, XCB_ATOM_WINDOW, 0, 4096), nullptr));
        bool found = false;
        if (list && list->format == 32) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            const auto* end = windows + xcb_get_property_value_length(list.get()) / 4;
            found = std::find(windows, end, window) != end;
        }
        xcb_disconnect(c);
        return found;
    }
    Rect display() const { return desktop.displays.displays().front().frame; }
    // Waits until the work area of the display ends `top` points above its bottom, as the window
    // manager keeps a panel's strip out of it or gives it back.
    bool workAreaTopUntil(double top)
    {
        return QTest::qWaitFor([&] { return desktop.displays.displays().front().visibleFrame.maxY() == top; }, waitMs);
    }

    static inline std::unique_ptr<QProcess> windowManager;
};

} // namespace

TEST_F(OverlayOnX11, TheFloatingPillEarnsOnlyWhileTheXServerShowsIt)
{
    settle();
    EXPECT_EQ(placement.placement(), PillPlacement::normal);
    EXPECT_EQ(controller.mode(), OverlayBarController::Mode::floating);
    const Rect screen = display();
    const Rect pill{screen.minX() + screen.width / 2 - 118, screen.maxY() - 30, 236, 30};
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.anchorScreenRect() == pill; }, waitMs));
    ASSERT_TRUE(answersUntil(true));

    // Another program's window raised over the pill stops the seconds on the very next step;
    // gone, they count again.
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setGeometry(int(pill.x) - 20, 0, 276, 60);
    cover.show();
    EXPECT_FALSE(answerOnceCovered(cover, pill));
    withdraw(cover);
    EXPECT_TRUE(answersUntil(true));

    // The pill is on every workspace: another one shows it too, without the cover left behind.
    cover.show();
    ASSERT_FALSE(answerOnceCovered(cover, pill));
    ASSERT_TRUE(xdotool({"set_desktop", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.virtualDesktops.currentDesktop() == 1u; }, waitMs));
    EXPECT_TRUE(answersUntil(true));
    ASSERT_TRUE(xdotool({"set_desktop", "0"}));
    EXPECT_TRUE(answersUntil(false));
    withdraw(cover);
    EXPECT_TRUE(answersUntil(true));

    // Should the window manager keep the pill on one workspace only, the others do not show it.
    const auto windows = desktop.windowList.windows().value_or(Windows{});
    const auto panel = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.bounds == pill; });
    ASSERT_NE(panel, windows.end());
    ASSERT_TRUE(xdotool({"set_desktop_for_window", QString::number(panel->number), "1"}));
    EXPECT_TRUE(answersUntil(false));
    ASSERT_TRUE(xdotool({"set_desktop", "1"}));
    EXPECT_TRUE(answersUntil(true));

    controller.stop();
    EXPECT_FALSE(placement.takeAccountingAnswer());
}

TEST_F(OverlayOnX11, FastModeWritesTheStateOfThePill)
{
    settings.environment.set("TALLOMAR_FAST", "1");
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        settle();
        answersUntil(true);
        scheduler.advance(OverlayBarController::pollSeconds);
    });
    const Rect screen = display();
    const QString rect = QStringLiteral("(%1.0, %2.0, 236.0, 30.0)")
                             .arg(int(screen.minX() + screen.width / 2 - 118))
                             .arg(int(screen.maxY() - 30));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), "[píldora] state=normal eligible=true ítem=missing píldora=floating rect=" + rect);
}

namespace {

// Another program's window, made on the wire and kept above others; the window manager frames it.
class KeptAboveWindow {
public:
    KeptAboveWindow(const QRect& asked, bool maximized) : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, asked.x(), asked.y(), asked.width(),
                          asked.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          &screen->white_pixel);
        const uint32_t hints[18] = {1 | 2}; // USPosition | USSize: placed where asked
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        std::vector<xcb_atom_t> states{atom("_NET_WM_STATE_ABOVE")};
        if (maximized) {
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            uint32_t(states.size()), states.data());
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~KeptAboveWindow()
    {
        destroyAndAwaitRelease(c_, window_);
        xcb_disconnect(c_);
    }

    xcb_window_t id() const { return window_; }

private:
    xcb_atom_t atom(const char* name) { return platform::native::internAtom(c_, name); }

    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
};

// Where the X server has a window now, y up; read on a connection of the test's own, so that
// nothing of the application's is brought up to date by it.
std::optional<Rect> serverFrame(xcb_window_t window)
{
    using platform::native::XcbReply;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr));
    std::optional<Rect> frame;
    if (geometry && position)
        frame = Rect{double(position->dst_x), double(screen->height_in_pixels - position->dst_y - geometry->height),
                     double(geometry->width), double(geometry->height)};
    xcb_disconnect(c);
    return frame;
}

} // namespace

// A panel of the desktop's along the top keeps its strip: the pill stands below it, and what is
// anchored on the pill follows where the window manager really has it, from the moment it is
// there, whatever the application last asked for.
TEST_F(OverlayOnX11, UnderATopPanelThePillStandsBelowItWhereverTheWindowManagerPutsIt)
{
    const Rect screen = display();
    auto panel = std::make_unique<DockWindow>(DockWindow::Edge::top, 28);
    ASSERT_TRUE(workAreaTopUntil(screen.maxY() - 28)) << "the window manager keeps the panel's strip out of the work area";
    settle();
    ASSERT_EQ(controller.mode(), OverlayBarController::Mode::floating);
    const Rect pill{screen.minX() + screen.width / 2 - 118, screen.maxY() - 28 - 30, 236, 30};
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.anchorScreenRect() == pill; }, waitMs));
    ASSERT_TRUE(answersUntil(true));
    const auto windows = desktop.windowList.windows().value_or(Windows{});
    const auto listed = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.bounds == pill; });
    ASSERT_NE(listed, windows.end()) << "the X server has the pill where it was asked";

    // Moved by the window manager: the pill's place is the server's as soon as the server has it.
    const xcb_window_t window = listed->number;
    ASSERT_TRUE(xdotool({"windowmove", QString::number(window), QString::number(int(pill.minX()) + 40), "100"}));
    const Rect moved{pill.minX() + 40, screen.maxY() - 100 - 30, 236, 30};
    for (int tries = 0; tries < 100 && serverFrame(window) != moved; ++tries)
        QThread::msleep(50);
    ASSERT_EQ(serverFrame(window), moved);
    EXPECT_EQ(controller.anchorScreenRect(), moved);

    // The other suites' pill stands at the top again.
    panel.reset();
    EXPECT_TRUE(workAreaTopUntil(screen.maxY()));
}

// Kept over full-screen windows, as the setting is unless the user turns it off: a full-screen
// window hides the panel along the top, and the pill takes the top of the display. Where the
// window manager stacks the focused full-screen window over the pill all the same (openbox
// does), the pill leaves the window manager's hands and is seen over it, counted where the server
// draws it: a pop-up over it hides it. Once the window is gone, the pill is back below the panel.
TEST_F(OverlayOnX11, OverAFullScreenWindowThePillTakesTheTopAndIsSeen)
{
    const Rect screen = display();
    auto panel = std::make_unique<DockWindow>(DockWindow::Edge::top, 28);
    ASSERT_TRUE(workAreaTopUntil(screen.maxY() - 28));
    settle();
    const Rect belowThePanel{screen.minX() + screen.width / 2 - 118, screen.maxY() - 28 - 30, 236, 30};
    const Rect atTheTop{belowThePanel.x, screen.maxY() - 30, 236, 30};
    ASSERT_TRUE(stepsUntil([&] { return controller.anchorScreenRect() == belowThePanel; }));
    ASSERT_TRUE(answersUntil(true));
    EXPECT_TRUE(controller.showsPill());

    QWidget film;
    film.showFullScreen();
    xdotool({"windowactivate", QString::number(film.winId())});
    EXPECT_TRUE(stepsUntil([&] { return controller.anchorScreenRect() == atTheTop; }));
    EXPECT_TRUE(seenUntil(true));
    for (int i = 0; i < 4; ++i)
        scheduler.advance(OverlayBarController::pollSeconds);
    EXPECT_TRUE(controller.showsPill());
    EXPECT_EQ(controller.anchorScreenRect(), atTheTop);
    {
        QWidget tip(nullptr, Qt::ToolTip);
        tip.setGeometry(int(atTheTop.x) - 10, 0, 256, 40);
        tip.show();
        EXPECT_TRUE(seenUntil(false));
    }
    EXPECT_TRUE(seenUntil(true));

    withdraw(film);
    EXPECT_TRUE(stepsUntil([&] { return controller.anchorScreenRect() == belowThePanel && controller.showsPill(); }));
    EXPECT_TRUE(answersUntil(true));
    panel.reset();
    EXPECT_TRUE(workAreaTopUntil(screen.maxY()));
}

// What covers the pill is what the X server draws over it, the window manager's frames included:
// a keep-above window whose title bar lies over the part of the pill its own area leaves, and one
// maximized over the screen, stop the seconds, and the pill gives way to the status item.
TEST_F(OverlayOnX11, AWindowsFrameOverThePillCoversItAsTheWindowDoes)
{
    settle();
    const Rect screen = display();
    const Rect pill{screen.minX() + screen.width / 2 - 118, screen.maxY() - 30, 236, 30};
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.anchorScreenRect() == pill; }, waitMs));
    ASSERT_TRUE(answersUntil(true));

    struct Case {
        const char* what;
        QRect asked; // in X's pixels, y down
        bool maximized;
    };
    const Case cases[] = {
        {"its title bar over the pill's top", QRect(int(pill.minX()) - 40, 0, 320, 200), false},
        {"maximized", QRect(100, 200, 400, 300), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            KeptAboveWindow cover(c.asked, c.maximized);
            // The window's own area leaves the top of the pill: only the frame covers it. Raised, as
            // a window the user opens is.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                xdotool({"windowraise", QString::number(cover.id())});
                const auto own = serverFrame(cover.id());
                return own && own->maxY() < pill.maxY() && own->maxY() > pill.minY() && own->minX() <= pill.minX()
                    && own->maxX() >= pill.maxX();
            }, waitMs));
            EXPECT_TRUE(seenUntil(false));
            EXPECT_TRUE(stepsUntil([&] { return !controller.showsPill(); }));
        }
        EXPECT_TRUE(seenUntil(true));
        EXPECT_TRUE(stepsUntil([&] { return controller.showsPill(); }));
    }
}

namespace {

// A screen locker: a window of another program's over the whole screen, out of the window
// manager's hands and raised over every other.
class Locker {
public:
    Locker() : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~Locker() { xcb_disconnect(c_); }
    Locker(const Locker&) = delete;

    xcb_window_t id() const { return window_; }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
};

// How a window stands on the server, read on a connection of the test's own.
struct OnServer {
    bool viewable = false;
    bool overrideRedirect = false;
    bool keptAbove = false;
    // Its top-level ancestor's place among the root's children, from the bottom.
    int stackIndex = -1;
};

OnServer onServer(xcb_window_t window)
{
    using platform::native::XcbReply;
    OnServer on;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (attributes) {
        on.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        on.overrideRedirect = attributes->override_redirect;
    }
    const xcb_atom_t state = platform::native::internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t above = platform::native::internAtom(c, "_NET_WM_STATE_ABOVE");
    XcbReply<xcb_get_property_reply_t> states(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (states && states->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
        on.keptAbove = std::find(atoms, atoms + xcb_get_property_value_length(states.get()) / 4, above)
            != atoms + xcb_get_property_value_length(states.get()) / 4;
    }
    const xcb_window_t topLevel = topLevelOf(window);
    XcbReply<xcb_query_tree_reply_t> top(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (top) {
        const xcb_window_t* children = xcb_query_tree_children(top.get());
        const int count = xcb_query_tree_children_length(top.get());
        const auto found = std::find(children, children + count, topLevel);
        if (found != children + count)
            on.stackIndex = int(found - children);
    }
    xcb_disconnect(c);
    return on;
}

} // namespace

// Nothing of ours is drawn over a locked screen. While the session is locked, a full-screen window
// that comes leaves the pill in the window manager's hands, below the locker; a pill that stood
// over a full-screen window when the lock came goes back into them. Unlocked, it stands over the
// full-screen window again and is seen.
TEST_F(OverlayOnX11, WhileTheSessionIsLockedThePillStaysUnderTheLocker)
{
    const Rect screen = display();
    auto panel = std::make_unique<DockWindow>(DockWindow::Edge::top, 28);
    ASSERT_TRUE(workAreaTopUntil(screen.maxY() - 28));
    settle();
    ASSERT_TRUE(answersUntil(true));
    const xcb_window_t pill = pillWindow();
    ASSERT_NE(pill, XCB_NONE);
    const Rect atTheTop{screen.minX() + screen.width / 2 - 118, screen.maxY() - 30, 236, 30};
    const auto underTheWindowManager = [&](const Locker& locker) {
        const OnServer on = onServer(pill);
        return managed(pill) && !on.overrideRedirect && on.stackIndex < onServer(locker.id()).stackIndex;
    };

    {
        session.locked = true;
        Locker locker;
        QWidget film;
        film.showFullScreen();
        xdotool({"windowactivate", QString::number(film.winId())});
        ASSERT_TRUE(stepsUntil([&] { return controller.anchorScreenRect() == atTheTop; }));
        EXPECT_TRUE(stepsUntil([&] { return !onServer(pill).keptAbove && underTheWindowManager(locker); }))
            << "left behind the full-screen window";
        for (int step = 0; step < 10; ++step) {
            scheduler.advance(OverlayBarController::pollSeconds);
            QTest::qWait(20);
            EXPECT_TRUE(underTheWindowManager(locker)) << "step " << step;
        }
        session.locked = false;
    }

    QWidget film;
    film.showFullScreen();
    xdotool({"windowactivate", QString::number(film.winId())});
    ASSERT_TRUE(stepsUntil([&] { return onServer(pill).overrideRedirect && onServer(pill).viewable; }));
    EXPECT_TRUE(seenUntil(true));
    {
        session.locked = true;
        Locker locker;
        EXPECT_TRUE(stepsUntil([&] { return onServer(pill).viewable && underTheWindowManager(locker); }));
        session.locked = false;
    }
    EXPECT_TRUE(stepsUntil([&] { return onServer(pill).overrideRedirect && onServer(pill).viewable; }));
    EXPECT_TRUE(seenUntil(true));

    withdraw(film);
    panel.reset();
    EXPECT_TRUE(workAreaTopUntil(screen.maxY()));
}

// Only a compositing manager draws a window less than opaque. Asked by anyone to draw the pill
// (nearly) transparent, one stops the seconds and the pill gives way to the status item; opaque
// again, the pill is seen. Without one, the wish changes nothing that is drawn.
TEST_F(OverlayOnX11, APillTheCompositorDrawsTransparentIsNotSeen)
{
    settle();
    const Rect screen = display();
    const Rect pill{screen.minX() + screen.width / 2 - 118, screen.maxY() - 30, 236, 30};
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.anchorScreenRect() == pill; }, waitMs));
    ASSERT_TRUE(answersUntil(true));
    const auto listedPill = [&] {
        const auto windows = desktop.windowList.windows().value_or(Windows{});
        const auto found = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.bounds == pill; });
        return found == windows.end() ? std::nullopt : std::optional(*found);
    };
    ASSERT_TRUE(listedPill());
    const auto number = xcb_window_t(listedPill()->number);

    setWindowOpacity(number, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedPill() && listedPill()->opacity == 0; }, waitMs));
    for (int step = 0; step < 5; ++step) {
        scheduler.advance(OverlayBarController::pollSeconds);
        controller.evaluate(false);
        EXPECT_TRUE(placement.takeAccountingAnswer()) << "nothing composites";
    }
    EXPECT_TRUE(controller.showsPill());

    HeldSelection compositor("_NET_WM_CM_S0");
    EXPECT_TRUE(seenUntil(false));
    EXPECT_TRUE(stepsUntil([&] { return !controller.showsPill(); }));
    setWindowOpacity(number, std::nullopt);
    EXPECT_TRUE(seenUntil(true));
    EXPECT_TRUE(stepsUntil([&] { return controller.showsPill(); }));
}

// A screen locker may draw in the compositing overlay window, which is in front of every window
// and among no list of them: it stops the seconds at once, with or without a compositing manager,
// whose own drawing of the desktop there covers nothing.
TEST_F(OverlayOnX11, AWindowInTheCompositingOverlayCoversThePill)
{
    settle();
    ASSERT_TRUE(answersUntil(true));
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "composited" : "not composited");
        std::optional<OverlayDrawer> compositor;
        if (composited)
            compositor.emplace(OverlayDrawer::Kind::compositor);
        for (int step = 0; step < 3; ++step) {
            scheduler.advance(OverlayBarController::pollSeconds);
            controller.evaluate(false);
            EXPECT_TRUE(placement.takeAccountingAnswer());
        }
        {
            const OverlayDrawer locker(OverlayDrawer::Kind::locker);
            ASSERT_NE(locker.window(), XCB_NONE);
            controller.evaluate(false);
            EXPECT_FALSE(placement.takeAccountingAnswer());
        }
        EXPECT_TRUE(seenUntil(true));
    }
}
