#include "DestroyAndAwaitRelease.h"
#include "DockWindow.h"
#include "LockerGrab.h"
#include "WindowManager.h"
#include "WindowManagerCaughtUp.h"
#include "Xdotool.h"
#include "platform/native/EwmhVirtualDesktops.h"
#include "platform/native/X11Displays.h"
#include "platform/native/X11EventMonitors.h"
#include "platform/native/X11Panels.h"
#include "platform/native/X11WindowList.h"
#include "platform/native/XConnection.h"
#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "tallomar/menubar/DropdownPanel.h"
#include "ui/Host.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using platform::Rect;
using tallomar::DropdownPanel;

namespace {

constexpr int waitMs = 10000;

// Another client's plain window, made on the wire, that counts the keys typed in it.
class OtherWindow {
public:
    OtherWindow() : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 40, 500, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~OtherWindow()
    {
        destroyAndAwaitRelease(c_, window_);
        xcb_disconnect(c_);
    }
    xcb_window_t id() const { return window_; }
    bool hasFocus() const
    {
        auto* focus = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const bool has = focus && focus->focus == window_;
        std::free(focus);
        return has;
    }
    int keyPresses()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                ++keyPresses_;
            std::free(event);
        }
        return keyPresses_;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
    int keyPresses_ = 0;
};

} // namespace

// The dropdown on the real display under a window manager, with content whose height a test
// changes; time in the view layer is fake, the X server's is real.
class DropdownPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { windowManager = startWindowManager(); }
    static void TearDownTestSuite()
    {
        stopWindowManager(windowManager);
        // Keys follow the pointer once the window manager is gone: leave it where the server
        // put it, in the middle, so later suites' windows get what they type.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.center().y())});
    }

    void SetUp() override
    {
        ASSERT_EQ(windowManager->state(), QProcess::Running);
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktops.currentDesktop().has_value(); }, waitMs));
        content->setBody([this](ui::Context&) { return ui::fill(ui::Paint(Qt::darkBlue)).frame(300, height); });
        panel = std::make_unique<DropdownPanel>(panels, displays, monitors, content);
        // An earlier test's panel that took the keys may be made the active window late.
        ASSERT_TRUE(windowManagerSettled());
    }

    // True once the window manager has done all it was asked or told of, and the monitors have
    // heard what it did: an activation it made late would close a panel opened meanwhile.
    bool windowManagerSettled()
    {
        QSignalSpy moves(&monitors, &platform::EventMonitors::pointerMoved);
        // Once to have it act on all it was sent, again to have it hear of the focus that moved.
        return windowManagerCaughtUp() && windowManagerCaughtUp() && xdotool({"mousemove_relative", "1", "1"})
            && QTest::qWaitFor([&] { return moves.count() > 0; }, waitMs);
    }

    Rect visible() const { return displays.displays().front().visibleFrame; }
    // y down, as xdotool counts.
    static QPoint onScreen(double x, double y)
    {
        return QPoint(int(x), QGuiApplication::primaryScreen()->geometry().height() - int(y));
    }
    bool shown() { return QTest::qWaitFor([&] { return panel->window().isVisible(); }, waitMs); }
    bool closed() { return QTest::qWaitFor([&] { return !panel->window().isVisible(); }, waitMs); }

    static inline std::unique_ptr<QProcess> windowManager;
    std::shared_ptr<platform::native::XConnection> x = std::make_shared<platform::native::XConnection>();
    platform::native::X11WindowList list;
    platform::native::EwmhVirtualDesktops desktops;
    platform::native::X11Panels panels{x, list, desktops};
    platform::native::X11Displays displays;
    platform::native::X11EventMonitors monitors;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeReduceMotion reduceMotion;
    double height = 200;
    ui::Host* content = new ui::Host(clock, scheduler, reduceMotion);
    std::unique_ptr<DropdownPanel> panel;
};

TEST_F(DropdownPanelTest, OpensCentredUnderTheAnchorKeptInsideTheDisplay)
{
    QSignalSpy presents(panel.get(), &DropdownPanel::willPresent);
    const Rect area = visible();
    const double top = area.maxY() - 10;
    struct Case {
        Rect anchor;
        double minX;
    };
    const Case cases[] = {
        {{area.minX() + 400, top, 236, 24}, area.minX() + 400 + 118 - 150},
        {{area.minX(), top, 20, 24}, area.minX() + 8},
        {{area.maxX() - 20, top, 20, 24}, area.maxX() - 8 - 300},
    };
    for (const Case& c : cases) {
        panel->present(c.anchor);
        ASSERT_TRUE(shown());
        EXPECT_EQ(panel->window().frame(), (Rect{c.minX, top - 6 - 200, 300, 200}));
    }
    EXPECT_EQ(presents.count(), 3) << "once per opening, also of an open panel";
}

// Opened from an icon in a panel along the bottom, it lies wholly on the screen, above the icon.
TEST_F(DropdownPanelTest, FromABottomPanelItOpensAboveTheIconInsideTheVisibleFrame)
{
    const Rect screen = displays.displays().front().frame;
    std::optional<DockWindow> bottomPanel(std::in_place, DockWindow::Edge::bottom, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible().minY() == screen.minY() + 40; }, waitMs));
    const Rect icon{screen.maxX() - 60, screen.minY() + 8, 24, 24};
    panel->present(icon);
    ASSERT_TRUE(shown());
    const Rect area = visible();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const Rect frame = panel->window().mappedFrame();
        return frame.minY() >= icon.maxY() && frame.minY() >= area.minY() && frame.maxY() <= area.maxY()
            && frame.minX() >= area.minX() && frame.maxX() <= area.maxX();
    }, waitMs)) << "at y " << panel->window().mappedFrame().y << " height " << panel->window().mappedFrame().height
                 << " in " << area.minY() << "…" << area.maxY();
    EXPECT_EQ(panel->window().frame(), (Rect{area.maxX() - 8 - 300, area.minY(), 300, 200}));
    panel->dismiss();
    bottomPanel.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return visible() == screen; }, waitMs));
}

TEST_F(DropdownPanelTest, TopStaysPutWhileTheContentGrows)
{
    const Rect anchor{visible().minX() + 400, visible().maxY() - 10, 236, 24};
    panel->present(anchor);
    ASSERT_TRUE(shown());

    height += 100;
    content->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->window().frame().height == 300; }, waitMs));
    EXPECT_EQ(panel->window().frame().maxY(), anchor.minY() - 6);
    EXPECT_EQ(panel->anchorTop(), anchor.minY() - 6);
}

TEST_F(DropdownPanelTest, ClosesOnAPressElsewhereEscapeAndAnotherActiveWindow)
{
    const Rect anchor{visible().minX() + 400, visible().maxY() - 10, 236, 24};
    const auto open = [&] {
        panel->present(anchor);
        return shown() && QTest::qWaitFor([&] { return panel->window().isUncovered(); }, waitMs);
    };

    ASSERT_TRUE(open());
    const Rect frame = panel->window().frame();
    const QPoint inside = onScreen(frame.minX() + 20, frame.minY() + 20);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"}));
    QTest::qWait(200);
    EXPECT_TRUE(panel->isOpen()) << "a press inside is the panel's own";
    const QPoint outside = onScreen(frame.maxX() + 100, frame.minY() + 20);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(outside.x()), QString::number(outside.y()), "click", "1"}));
    EXPECT_TRUE(closed());
    EXPECT_FALSE(panel->anchorTop());

    // The keys are taken once the server has shown the panel, a moment after it maps it.
    ASSERT_TRUE(open());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        xdotool({"key", "Escape"});
        return QTest::qWaitFor([&] { return !panel->isOpen(); }, 300);
    }, waitMs));
    EXPECT_TRUE(closed());

    // One is active before the opening, with nothing left to come that the window manager would
    // activate late: a new window of its own accord, the one asked for.
    OtherWindow first, second;
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktops.desktopOf(first.id()) && desktops.desktopOf(second.id()); },
                                waitMs));
    ASSERT_TRUE(xdotool({"windowactivate", QString::number(first.id())}));
    ASSERT_TRUE(windowManagerSettled());
    ASSERT_TRUE(first.hasFocus());
    ASSERT_TRUE(open());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        xdotool({"windowactivate", QString::number(second.id())});
        return QTest::qWaitFor([&] { return !panel->isOpen(); }, 300);
    }, waitMs));
    EXPECT_FALSE(panel->window().isVisible());
}

// While open, the keys typed come to the panel and not to the window that had them, yet the
// keyboard and the pointer stay free: a screen locker gets both at once. Escape still closes the
// panel, and the window that had the keys has them back.
TEST_F(DropdownPanelTest, TakesTheKeysButLeavesTheKeyboardAndPointerToALocker)
{
    // Active before the opening, as the monitors hear it: the activation closes nothing then.
    OtherWindow typing;
    QSignalSpy activations(&monitors, &platform::EventMonitors::otherApplicationActivated);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        xdotool({"windowactivate", QString::number(typing.id())});
        return QTest::qWaitFor([&] { return typing.hasFocus() && activations.count() > 0; }, 300);
    }, waitMs));

    panel->present({visible().minX() + 400, visible().maxY() - 10, 236, 24});
    ASSERT_TRUE(shown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !typing.hasFocus(); }, waitMs));
    ASSERT_TRUE(xdotool({"key", "a"}));
    EXPECT_TRUE(aLockerGetsKeyboardAndPointer());
    EXPECT_TRUE(panel->isOpen());
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(closed());
    EXPECT_EQ(typing.keyPresses(), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return typing.hasFocus(); }, waitMs));
    ASSERT_TRUE(xdotool({"key", "a"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return typing.keyPresses() == 1; }, waitMs));
}
