/*
 * Checks the display list against a real X server: the single screen's frame, its work area and
 * the pointer's position. The test stands in for a window manager, writing root properties over
 * its own connection, then runs Qt's event loop until the list shows the change. It deletes those
 * properties again, which must bring the whole frame back.
 */
#include "platform/native/X11Displays.h"
#include "platform/native/XConnection.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using platform::Rect;
using platform::native::X11Displays;
using platform::native::XConnection;

namespace {

// The server handles a connection's requests in order, so once this reply is in, everything sent
// earlier has taken effect. The reply itself is only freed.
void sync(XConnection& x)
{
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
}

// Root properties a window manager would keep, written as one.
void setCardinals(XConnection& x, xcb_atom_t property, const std::vector<uint32_t>& values)
{
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(), property, XCB_ATOM_CARDINAL, 32,
                        uint32_t(values.size()), values.data());
    sync(x);
}

} // namespace

TEST(X11Displays, TheScreenWithItsWorkAreaAndThePointer)
{
    auto x = std::make_shared<XConnection>();
    ASSERT_NE(x->connect(), nullptr);
    X11Displays displays;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double width = screen.width(), height = screen.height();

    const auto all = displays.displays();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].frame, (Rect{0, 0, width, height}));
    EXPECT_TRUE(all[0].number.has_value()) << "RandR names the output";
    EXPECT_EQ(all[0].topSafeAreaInset, 0);
    EXPECT_FALSE(all[0].auxiliaryTopLeftArea || all[0].auxiliaryTopRightArea);
    EXPECT_EQ(displays.mainDisplay(), all[0]);

    // The work area of the current desktop: a top panel of 20 pixels on desktop 0, of 30 on 1.
    // What the server said is kept, and each change it reports shows once its event arrived.
    const auto visibleFrameBecomes = [&](const Rect& frame) {
        return QTest::qWaitFor([&] { return displays.displays().at(0).visibleFrame == frame; }, 5000);
    };
    // Made before the first write, so that no change signal is missed.
    QSignalSpy changed(&displays, &platform::Displays::changed);
    xcb_ewmh_connection_t* ewmh = x->ewmh();
    // Four values per desktop: x, y from the top, width, height. Rect counts y up from the bottom,
    // so a top panel only lowers the height: on a 1080 pixel high screen, desktop 0 gives 1060 and
    // desktop 1 gives 1050, both at y 0.
    setCardinals(*x, ewmh->_NET_WORKAREA, {0, 20, uint32_t(width), uint32_t(height) - 20, 0, 30, uint32_t(width), uint32_t(height) - 30});
    EXPECT_TRUE(visibleFrameBecomes(Rect{0, 0, width, height - 20}));
    setCardinals(*x, ewmh->_NET_CURRENT_DESKTOP, {1});
    EXPECT_TRUE(visibleFrameBecomes(Rect{0, 0, width, height - 30}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
    xcb_delete_property(x->get(), x->root(), ewmh->_NET_WORKAREA);
    xcb_delete_property(x->get(), x->root(), ewmh->_NET_CURRENT_DESKTOP);
    sync(*x);
    EXPECT_TRUE(visibleFrameBecomes(all[0].frame));

    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "100", "200"}), 0);
    // The pointer's y is flipped too: 200 from the top of 1080 is 880.
    EXPECT_EQ(displays.pointerLocation(), (platform::Point{100, height - 200}));
}
