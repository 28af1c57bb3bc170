#include "DestroyAndAwaitRelease.h"
#include "HeldSelection.h"
#include "DockWindow.h"
#include "WindowManager.h"
#include "WindowOpacity.h"
#include "Xdotool.h"
#include "platform/native/CompositorWatch.h"
#include "platform/native/EwmhVirtualDesktops.h"
#include "platform/native/X11EventMonitors.h"
#include "platform/native/X11Panel.h"
#include "platform/native/X11Panels.h"
#include "platform/native/X11WindowList.h"
#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

using platform::Panel;
using platform::Rect;
using platform::WindowList;
using namespace platform::native;

namespace {

constexpr int waitMs = 10000;

// Another client's window, made on the wire, that counts the presses it gets.
class ForeignWindow {
public:
    ForeignWindow(const QRect& frame, bool above = false) : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, frame.x(), frame.y(), frame.width(),
                          frame.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const uint32_t hints[18] = {1 | 2}; // USPosition | USSize: placed where asked
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        if (above) {
            const xcb_atom_t state = atom("_NET_WM_STATE_ABOVE");
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &state);
        }
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~ForeignWindow()
    {
        destroyAndAwaitRelease(c_, window_);
        xcb_disconnect(c_);
    }

    xcb_window_t id() const { return window_; }
    int presses()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                ++presses_;
                lastPress_ = reinterpret_cast<xcb_button_press_event_t*>(event)->time;
            }
            std::free(event);
        }
        return presses_;
    }
    xcb_timestamp_t lastPress()
    {
        presses();
        return lastPress_;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
    int presses_ = 0;
    xcb_timestamp_t lastPress_ = XCB_CURRENT_TIME;
};

class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Where the X server has a window's top-left corner, in the root's pixels.
QPoint originOnScreen(xcb_window_t window)
{
    XConnection x;
    xcb_connection_t* c = x.connect();
    XcbReply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x.root(), 0, 0), nullptr));
    return position ? QPoint(position->dst_x, position->dst_y) : QPoint();
}

// Whether Qt has heard from the window manager that the window numbered `number` is minimized.
bool qtHeardMinimized(quint32 number)
{
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [&](const QWindow* window) {
        return window->handle() && window->winId() == number && window->windowStates().testFlag(Qt::WindowMinimized);
    });
}

// Whether the window manager has let the window go: it removes WM_STATE, or sets it to withdrawn.
bool withdrawn(xcb_window_t window)
{
    XConnection x;
    xcb_connection_t* c = x.connect();
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    XcbReply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr));
    return !state || xcb_get_property_value_length(state.get()) != 4
        || *static_cast<const uint32_t*>(xcb_get_property_value(state.get())) == 0;
}

bool click(QPoint at)
{
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Paints a plate with rounded corners and leaves the corners transparent, as the dropdown does.
class RoundedPlate : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::darkBlue);
        painter.drawRoundedRect(rect(), 16, 16);
    }
};

// The window's shape of `kind` as the X server keeps it, in the window's pixels.
QRegion serverShape(xcb_window_t window, xcb_shape_sk_t kind = XCB_SHAPE_SK_BOUNDING)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QRegion shape;
    if (auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, kind), nullptr)) {
        const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            shape += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        std::free(reply);
    }
    xcb_disconnect(c);
    return shape;
}

} // namespace

// Panels on the application's own display, under a window manager that runs for this suite.
class X11PanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { windowManager = startWindowManager(); }
    static void TearDownTestSuite() { stopWindowManager(windowManager); }

    void SetUp() override
    {
        ASSERT_EQ(windowManager->state(), QProcess::Running) << "openbox is listed in scripts/packages.txt";
        // The window manager is ready once it manages a window.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            ForeignWindow probe(QRect(0, 0, 20, 20));
            return QTest::qWaitFor([&] { return desktops.desktopOf(probe.id()).has_value(); }, 300);
        }, waitMs));
        xdotool({"set_desktop", "0"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktops.currentDesktop() == 0u; }, waitMs));
    }

    // y up, from the bottom of the primary display.
    static Rect pointsOf(const QRect& x11)
    {
        const int height = QGuiApplication::primaryScreen()->geometry().height();
        return Rect{double(x11.x()), double(height - x11.y() - x11.height()), double(x11.width()), double(x11.height())};
    }

    std::optional<WindowList::Window> listed(quint32 number) const
    {
        for (const auto& window : list.windows().value_or(std::vector<WindowList::Window>{}))
            if (window.number == number)
                return window;
        return std::nullopt;
    }

    // Index in the front-to-back list; -1 when not listed.
    int placeOf(quint32 number) const
    {
        const auto all = list.windows().value_or(std::vector<WindowList::Window>{});
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].number == number)
                return int(i);
        return -1;
    }

    // Activated, a window comes to the front of its layer; early on, the window manager may
    // turn that down, so it is asked again now and then.
    static bool raisedUntil(xcb_window_t window, const std::function<bool()>& done)
    {
        return QTest::qWaitFor([&] {
            xdotool({"windowactivate", QString::number(window)});
            return QTest::qWaitFor(done, 300);
        }, waitMs);
    }

    std::unique_ptr<X11Panel> makePanel(const QRect& x11, PressCounter** content = nullptr)
    {
        auto panel = std::make_unique<X11Panel>(x, compositor, list, desktops);
        auto* counter = new PressCounter;
        counter->setAutoFillBackground(true);
        counter->setPalette(QPalette(Qt::darkRed));
        panel->setContent(counter);
        panel->setFrame(pointsOf(x11));
        panel->orderFront();
        if (content)
            *content = counter;
        return panel;
    }

    static inline std::unique_ptr<QProcess> windowManager;
    std::shared_ptr<XConnection> x = std::make_shared<XConnection>();
    std::shared_ptr<CompositorWatch> compositor = std::make_shared<CompositorWatch>();
    X11WindowList list;
    EwmhVirtualDesktops desktops;
};

TEST_F(X11PanelTest, MappedWhereItsFrameSaysAboveNormalWindowsAndClickedThroughWhileWatched)
{
    ForeignWindow below(QRect(100, 100, 400, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(below.id()) && listed(below.id())->isOnScreen; }, waitMs));
    X11EventMonitors monitors;
    QSignalSpy outside(&monitors, &platform::EventMonitors::mouseDownOutside);
    QSignalSpy otherActive(&monitors, &platform::EventMonitors::otherApplicationActivated);
    QSignalSpy moves(&monitors, &platform::EventMonitors::pointerMoved);

    const QRect area(150, 150, 200, 40);
    PressCounter* content = nullptr;
    const auto panel = makePanel(area, &content);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(panel->windowNumber()) && listed(panel->windowNumber())->isOnScreen; },
                                waitMs));
    EXPECT_EQ(listed(panel->windowNumber())->bounds, pointsOf(area));
    EXPECT_EQ(panel->frame(), pointsOf(area));
    EXPECT_TRUE(panel->isVisible() && panel->isOnActiveWorkspace() && panel->isUncovered());

    // Other clients' windows activated in turn are other applications becoming active; the
    // normal window activated last stays below, and the panel never took the focus.
    ForeignWindow other(QRect(900, 500, 100, 100));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        xdotool({"windowactivate", QString::number(other.id())});
        xdotool({"windowactivate", QString::number(below.id())});
        return QTest::qWaitFor([&] { return otherActive.count() > 0; }, 300);
    }, waitMs));
    EXPECT_LT(placeOf(panel->windowNumber()), placeOf(below.id()));
    EXPECT_TRUE(panel->isUncovered());
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);

    // A click on the panel is its own, and not a click outside.
    ASSERT_TRUE(click(area.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->presses == 1; }, waitMs));
    QTest::qWait(100);
    EXPECT_EQ(outside.count(), 0);
    EXPECT_EQ(below.presses(), 0);
    ASSERT_TRUE(xdotool({"mousemove_relative", "5", "5"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return moves.count() > 0; }, waitMs));

    // Ignoring mouse events, it lets the click through to the window below, once the window manager
    // has cut its frame's input to the panel's too. The press outside is told with the time the
    // server gave it, as the window that had it was told.
    const xcb_window_t frame = topLevelOf(panel->windowNumber());
    const auto frameTakesTheClick = [&] {
        return serverShape(frame, XCB_SHAPE_SK_INPUT).contains(area.center() - originOnScreen(frame));
    };
    panel->setIgnoresMouseEvents(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frameTakesTheClick(); }, waitMs));
    ASSERT_TRUE(click(area.center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses() == 1; }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outside.count() == 1; }, waitMs));
    EXPECT_EQ(outside.front().front().value<platform::PressTime>(), below.lastPress());
    EXPECT_EQ(content->presses, 1);

    ASSERT_TRUE(xdotool({"keydown", "super"}));
    EXPECT_TRUE(monitors.modifiersHeld().command);
    ASSERT_TRUE(xdotool({"keyup", "super"}));
    EXPECT_EQ(monitors.modifiersHeld(), platform::ModifierKeys{});

    panel->setIgnoresMouseEvents(false);
    ASSERT_TRUE(QTest::qWaitFor(frameTakesTheClick, waitMs));
    ASSERT_TRUE(click(area.center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->presses == 2; }, waitMs));
}

// A window of ours that another client holds, as a tray panel holds its icons, is ours alone: a
// press on the rest of that panel is a press outside. A window the window manager frames is ours
// with its frame.
TEST_F(X11PanelTest, APressOnAPanelThatHoldsAWindowOfOursIsOutsideButOnThatWindow)
{
    X11EventMonitors monitors;
    QSignalSpy outside(&monitors, &platform::EventMonitors::mouseDownOutside);
    QSignalSpy moves(&monitors, &platform::EventMonitors::pointerMoved);
    // The monitors ask where the pointer is when they read a press: each press is read before
    // the pointer leaves, as the motion sent after it tells.
    const auto pressAt = [&](QPoint at) {
        const qsizetype count = moves.count();
        ASSERT_TRUE(click(at));
        ASSERT_TRUE(xdotool({"mousemove_relative", "1", "1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return moves.count() > count; }, waitMs));
    };

    const DockWindow tray(DockWindow::Edge::bottom, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(tray.id()) && listed(tray.id())->isOnScreen; }, waitMs));
    PressCounter icon;
    icon.setAutoFillBackground(true);
    icon.setPalette(QPalette(Qt::darkRed));
    icon.setGeometry(200, 8, 24, 24);
    {
        XConnection other;
        xcb_connection_t* c = other.connect();
        xcb_reparent_window(c, xcb_window_t(icon.winId()), tray.id(), 200, 8);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    icon.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon.windowHandle()->isExposed(); }, waitMs));

    const QPoint iconAt = originOnScreen(xcb_window_t(icon.winId()));
    pressAt(iconAt + QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return icon.presses == 1; }, waitMs)) << "the embedded window has the press";
    EXPECT_EQ(outside.count(), 0);
    // One that Qt embeds itself, as it does its own tray icons, is no longer among its
    // top-level windows, and ours all the same.
    const std::unique_ptr<QWindow> holder(QWindow::fromWinId(tray.id()));
    QWindow embedded(holder.get());
    embedded.setGeometry(260, 8, 24, 24);
    embedded.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return embedded.isExposed(); }, waitMs));
    pressAt(originOnScreen(xcb_window_t(embedded.winId())) + QPoint(10, 10));
    EXPECT_EQ(outside.count(), 0);
    pressAt(iconAt + QPoint(400, 10));
    EXPECT_EQ(outside.count(), 1) << "the rest of the panel is outside";
    EXPECT_EQ(icon.presses, 1);

    QWidget framed;
    framed.setGeometry(600, 300, 200, 100);
    framed.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(xcb_window_t(framed.winId())).has_value(); }, waitMs));
    const QPoint framedAt = originOnScreen(xcb_window_t(framed.winId()));
    pressAt(framedAt + QPoint(100, 50));
    pressAt(framedAt + QPoint(100, -4));
    EXPECT_EQ(outside.count(), 1) << "the window and the window manager's frame around it are ours";
}

TEST_F(X11PanelTest, NotVisibleWhenCoveredOrOnAnotherWorkspace)
{
    const QRect area(600, 300, 200, 40);
    const auto panel = makePanel(area);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isUncovered(); }, waitMs));

    {
        // Another keep-above window raised over the whole panel covers it; over a part, not.
        // (The window manager's title bar pushes it down a little.)
        ForeignWindow cover(QRect(550, 250, 300, 150), true);
        const auto inFront = [&] { return placeOf(cover.id()) < placeOf(panel->windowNumber()); };
        EXPECT_TRUE(raisedUntil(cover.id(), [&] { return inFront() && !panel->isUncovered(); }));
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->isCoveredAmong(list.windows().value_or(std::vector<WindowList::Window>{})));
        ASSERT_TRUE(xdotool({"windowsize", QString::number(cover.id()), "100", "150"}));
        EXPECT_TRUE(raisedUntil(cover.id(), [&] { return inFront() && panel->isUncovered(); }));
        EXPECT_FALSE(panel->isCoveredAmong(list.windows().value_or(std::vector<WindowList::Window>{})));
    }
    {
        // A pop-up over it (a tooltip, a menu, a notification) hides it for as long as it is there.
        QWidget tip(nullptr, Qt::ToolTip);
        tip.setGeometry(550, 250, 300, 150);
        tip.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isUncovered(); }, waitMs));
        EXPECT_FALSE(panel->isCoveredAmong(list.windows().value_or(std::vector<WindowList::Window>{})));
    }

    ASSERT_TRUE(xdotool({"set_desktop", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isOnActiveWorkspace(); }, waitMs));
    EXPECT_FALSE(panel->isUncovered());

    // On every workspace, it follows the switch.
    panel->setOnAllWorkspaces(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isOnActiveWorkspace() && panel->isUncovered(); }, waitMs));
    ASSERT_TRUE(xdotool({"set_desktop", "2"}));
    QTest::qWait(200);
    EXPECT_TRUE(panel->isOnActiveWorkspace() && panel->isUncovered());

    panel->orderOut();
    EXPECT_FALSE(panel->isVisible() || panel->isUncovered());
}

// Only a compositing manager draws a window less than opaque. With one, a panel it is asked to
// draw (nearly) transparent, on its own window or on the window manager's frame around it, is not
// seen and counts as covered; drawn partly transparent, it is seen. A partly transparent window
// in front of it covers it all the same.
TEST_F(X11PanelTest, SeenOnlyWhereTheCompositorDrawsItNotNearlyTransparent)
{
    const auto panel = makePanel(QRect(600, 300, 200, 40));
    const xcb_window_t own = panel->windowNumber();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isUncovered(); }, waitMs));
    const auto covered = [&] {
        return panel->isCoveredAmong(list.windows().value_or(std::vector<WindowList::Window>{}));
    };
    const auto seenUntil = [&](bool seen) {
        return QTest::qWaitFor([&] { return panel->isUncovered() == seen && covered() == !seen; }, waitMs);
    };

    setWindowOpacity(own, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(own) && listed(own)->opacity == 0; }, waitMs));
    EXPECT_TRUE(panel->isUncovered()) << "nothing composites";
    EXPECT_FALSE(covered());

    {
        HeldSelection manager("_NET_WM_CM_S0");
        EXPECT_TRUE(seenUntil(false));
        struct Case {
            const char* what;
            bool onFrame;
            std::optional<double> opacity;
            bool seen;
        };
        const Case cases[] = {
            {"partly transparent", false, 0.3, true},
            {"almost transparent", false, 0.2, false},
            {"opaque", false, 1, true},
            {"transparent frame", true, 0, false},
            {"frame made opaque again", true, 1, true},
            {"transparent again", false, 0, false},
            {"no longer asked", false, std::nullopt, true},
        };
        const xcb_window_t frame = topLevelOf(own);
        ASSERT_NE(frame, own) << "the window manager frames the panel";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            setWindowOpacity(c.onFrame ? frame : own, c.opacity);
            // The window manager copies the panel's wish onto the frame, late: it would undo the
            // next case's wish for the frame.
            if (!c.onFrame) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return askedOpacity(frame) == askedOpacity(own); }, waitMs));
            }
            EXPECT_TRUE(seenUntil(c.seen));
        }

        ForeignWindow cover(QRect(550, 250, 300, 150), true);
        setWindowOpacity(cover.id(), 0.5);
        EXPECT_TRUE(raisedUntil(cover.id(), [&] {
            return placeOf(cover.id()) < placeOf(own) && !panel->isUncovered() && covered();
        }));
    }

    setWindowOpacity(own, 0);
    EXPECT_TRUE(seenUntil(true)) << "the compositor stopped";
}

TEST_F(X11PanelTest, ShownOnEveryWorkspaceFromTheStart)
{
    auto panel = std::make_unique<X11Panel>(x, compositor, list, desktops);
    panel->setOnAllWorkspaces(true);
    panel->setFrame(pointsOf(QRect(10, 500, 100, 30)));
    panel->orderFront();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktops.desktopOf(panel->windowNumber()).has_value(); }, waitMs));
    EXPECT_EQ(desktops.desktopOf(panel->windowNumber()), platform::VirtualDesktops::allDesktops);
    ASSERT_TRUE(xdotool({"set_desktop", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktops.currentDesktop() == 1u; }, waitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isUncovered(); }, waitMs));
}

// Without a compositing manager the transparent corners of a panel would show black: the
// window is cut to what its content paints, at each size; with one, it is left whole. A
// compositing manager that starts or stops while the panel is shown has it made whole or cut
// at once, with nothing else asked of the panel.
TEST_F(X11PanelTest, WithoutACompositorThePanelIsCutToItsContent)
{
    X11Panel panel(x, compositor, list, desktops);
    panel.setContent(new RoundedPlate);
    panel.setFrame(pointsOf(QRect(300, 300, 200, 120)));
    panel.orderFront();
    const xcb_window_t window = panel.windowNumber();
    const auto cut = [&](std::vector<QPoint> outside, std::vector<QPoint> inside) {
        return QTest::qWaitFor([&] {
            const QRegion shape = serverShape(window);
            return std::none_of(outside.begin(), outside.end(), [&](QPoint p) { return shape.contains(p); })
                && std::all_of(inside.begin(), inside.end(), [&](QPoint p) { return shape.contains(p); });
        }, waitMs);
    };
    EXPECT_TRUE(cut({{1, 1}, {198, 1}, {1, 118}, {198, 118}}, {{100, 1}, {1, 60}, {100, 60}, {198, 60}}));

    panel.setFrame(pointsOf(QRect(300, 300, 260, 160)));
    EXPECT_TRUE(cut({{258, 158}}, {{230, 80}, {100, 158}}));

    {
        HeldSelection manager("_NET_WM_CM_S0");
        EXPECT_TRUE(cut({}, {{1, 1}, {258, 158}})) << "a compositor started";
        panel.setFrame(pointsOf(QRect(300, 300, 200, 120)));
        EXPECT_TRUE(cut({}, {{1, 1}, {198, 118}}));
    }
    EXPECT_TRUE(cut({{1, 1}, {198, 118}}, {{100, 60}})) << "the compositor stopped";
}

// Kept behind full-screen windows, a panel is not asked to be kept above others. In front of all,
// it leaves the window manager's hands and stands in front of the focused full-screen window that
// the manager keeps in front of every window it manages; back in its hands, it is kept above.
TEST_F(X11PanelTest, StandsToAFullScreenWindowAsAsked)
{
    using Stacking = Panel::FullScreenStacking;
    const auto panel = makePanel(QRect(600, 300, 200, 40));
    const quint32 number = panel->windowNumber();
    const auto listedOnScreenAs = [&](int layer) {
        return QTest::qWaitFor([&] {
            const auto window = listed(number);
            return window && window->isOnScreen && window->layer == layer;
        }, waitMs);
    };
    EXPECT_EQ(panel->fullScreenStacking(), Stacking::inFront);
    EXPECT_TRUE(listedOnScreenAs(WindowList::floatingLayer));
    panel->setFullScreenStacking(Stacking::behind);
    EXPECT_TRUE(listedOnScreenAs(WindowList::normalLayer));

    QWidget film;
    film.showFullScreen();
    const auto filmNumber = quint32(film.winId());
    EXPECT_TRUE(raisedUntil(filmNumber, [&] {
        return placeOf(filmNumber) >= 0 && placeOf(filmNumber) < placeOf(number) && !panel->isUncovered();
    }));

    panel->setFullScreenStacking(Stacking::inFrontOfAll);
    EXPECT_TRUE(listedOnScreenAs(WindowList::popUpLayer));
    EXPECT_TRUE(QTest::qWaitFor([&] { return placeOf(number) < placeOf(filmNumber) && panel->isUncovered(); }, waitMs));
    EXPECT_EQ(panel->mappedFrame(), pointsOf(QRect(600, 300, 200, 40)));

    panel->setFullScreenStacking(Stacking::inFront);
    EXPECT_TRUE(listedOnScreenAs(WindowList::floatingLayer));
    film.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isUncovered(); }, waitMs));
}

// Minimized by the window manager (here at a tool's request), a panel says so and is not seen;
// ordered to the front, it is shown again. Ordered out while minimized, it comes back shown at the
// next ordering in, at once or once the window manager has let it go (the status item stood in).
TEST_F(X11PanelTest, AMinimizedPanelIsShownAgainWhenOrderedFront)
{
    const auto panel = makePanel(QRect(300, 200, 120, 40));
    const QString number = QString::number(panel->windowNumber());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isUncovered(); }, waitMs));
    EXPECT_FALSE(panel->isMinimized());

    ASSERT_TRUE(xdotool({"windowminimize", number}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isMinimized() && !panel->isUncovered(); }, waitMs));
    EXPECT_TRUE(panel->isVisible());
    panel->orderFront();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isMinimized() && panel->isUncovered(); }, waitMs));

    for (const bool afterRelease : {false, true}) {
        SCOPED_TRACE(afterRelease ? "after release" : "at once");
        // A panel of its own each time: Qt, which may have missed the end of one minimizing, may
        // then not tell of the next.
        const auto orderedOut = makePanel(QRect(300, 300, 120, 40));
        ASSERT_TRUE(QTest::qWaitFor([&] { return orderedOut->isUncovered(); }, waitMs));
        ASSERT_TRUE(xdotool({"windowminimize", QString::number(orderedOut->windowNumber())}));
        // Once Qt has heard of it too, as it has at any later time.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return orderedOut->isMinimized() && qtHeardMinimized(orderedOut->windowNumber()); }, waitMs));
        orderedOut->orderOut();
        EXPECT_FALSE(orderedOut->isMinimized());
        if (afterRelease) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return withdrawn(orderedOut->windowNumber()); }, waitMs));
        }
        orderedOut->orderFront();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !orderedOut->isMinimized() && orderedOut->isUncovered(); }, waitMs));
    }
}
