#include "support/PrivateXServer.h"
#include "platform/native/X11WindowList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRect>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using platform::WindowList;
using platform::native::X11WindowList;

namespace {

// Windows made straight on the wire, as any X client makes them, with the properties a
// toolkit sets before mapping.
class Client {
public:
    explicit Client(const QByteArray& display) : connection_(xcb_connect(display.constData(), nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    ~Client() { xcb_disconnect(connection_); }

    struct Options {
        QRect frame;
        QByteArray windowClass;
        QByteArray name;
        bool overrideRedirect = false;
        const char* state = nullptr; // _NET_WM_STATE atom name
        const char* type = nullptr;  // _NET_WM_WINDOW_TYPE atom name
        bool mapped = true;
    };

    xcb_window_t make(const Options& o)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        const uint32_t values[] = {screen_->black_pixel, o.overrideRedirect ? 1u : 0u};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, o.frame.x(), o.frame.y(),
                          o.frame.width(), o.frame.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // Placed where asked, also under a window manager.
        const uint32_t hints[18] = {1 | 2}; // USPosition | USSize
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, 18, hints);
        const QByteArray wmClass = o.windowClass.toLower() + '\0' + o.windowClass + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            o.name.size(), o.name.constData());
        if (o.state) {
            const xcb_atom_t state = atom(o.state);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                                &state);
        }
        if (o.type) {
            const xcb_atom_t type = atom(o.type);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, 1, &type);
        }
        if (o.mapped)
            xcb_map_window(connection_, window);
        sync();
        return window;
    }

    void raise(xcb_window_t window)
    {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }

    void unmap(xcb_window_t window)
    {
        xcb_unmap_window(connection_, window);
        sync();
    }

    void remapWithClass(xcb_window_t window, const QByteArray& windowClass)
    {
        const QByteArray wmClass = windowClass.toLower() + '\0' + windowClass + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        xcb_map_window(connection_, window);
        sync();
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(connection_, window);
        sync();
    }

    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
};

// Ours among the server's windows, in the listed order.
std::vector<WindowList::Window> ours(const std::vector<WindowList::Window>& all, const std::vector<xcb_window_t>& made)
{
    std::vector<WindowList::Window> found;
    for (const auto& window : all)
        if (std::find(made.begin(), made.end(), window.number) != made.end())
            found.push_back(window);
    return found;
}

std::vector<xcb_window_t> numbers(const std::vector<WindowList::Window>& windows)
{
    std::vector<xcb_window_t> result;
    for (const auto& window : windows)
        result.push_back(window.number);
    return result;
}

// y up, from the bottom of an 800-point-high primary display.
platform::Rect pointsOf(const QRect& x11)
{
    return platform::Rect{double(x11.x()), double(800 - x11.y() - x11.height()), double(x11.width()), double(x11.height())};
}

} // namespace

TEST(X11WindowList, WithoutWindowManagerLayersComeFromTheWindowsOwnRequests)
{
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    Client client(server.displayName());
    X11WindowList list(server.displayName());

    const QRect aboveFrame(400, 100, 300, 40);
    const xcb_window_t above = client.make({aboveFrame, "Meeting", "Controles", false, "_NET_WM_STATE_ABOVE"});
    const xcb_window_t normal = client.make({QRect(50, 60, 640, 480), "Editor", "Documento"});
    const xcb_window_t popUp = client.make({QRect(70, 90, 120, 30), "Editor", "", true});
    const xcb_window_t dock = client.make({QRect(0, 770, 1280, 30), "Panel", "panel", false, nullptr, "_NET_WM_WINDOW_TYPE_DOCK"});
    const xcb_window_t hidden = client.make({QRect(10, 10, 200, 100), "Editor", "Oculta", false, nullptr, nullptr, false});
    const xcb_window_t wallpaper =
        client.make({QRect(0, 0, 1280, 800), "Desk", "", false, nullptr, "_NET_WM_WINDOW_TYPE_DESKTOP"});

    const auto all = list.windows();
    ASSERT_TRUE(all.has_value());
    const auto found = ours(*all, {above, normal, popUp, dock, hidden, wallpaper});
    // The keep-above window was mapped first and stands below the normal one in X's own
    // stacking; it still lists in front, as a window manager would put it.
    ASSERT_EQ(numbers(found), (std::vector<xcb_window_t>{popUp, dock, above, hidden, normal}));

    EXPECT_EQ(found[0].layer, WindowList::popUpLayer);
    EXPECT_EQ(found[1].layer, WindowList::dockLayer);
    EXPECT_EQ(found[2].layer, WindowList::floatingLayer);
    EXPECT_EQ(found[3].layer, WindowList::normalLayer);
    EXPECT_EQ(found[4].layer, WindowList::normalLayer);

    const WindowList::Window& meeting = found[2];
    EXPECT_EQ(meeting.ownerPid, QCoreApplication::applicationPid());
    EXPECT_EQ(meeting.ownerName, "Meeting");
    EXPECT_EQ(meeting.name, "Controles");
    EXPECT_EQ(meeting.bounds, pointsOf(aboveFrame));
    EXPECT_TRUE(meeting.isOnScreen);
    EXPECT_EQ(found[4].bounds, (platform::Rect{50, 260, 640, 480}));
    EXPECT_FALSE(found[3].isOnScreen);
    EXPECT_TRUE(found[0].isOnScreen);
}

TEST(X11WindowList, WithoutWindowManagerWindowsOfOneLayerFollowTheServerStacking)
{
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    Client client(server.displayName());
    X11WindowList list(server.displayName());

    const xcb_window_t first = client.make({QRect(0, 0, 100, 100), "A", "a"});
    const xcb_window_t second = client.make({QRect(50, 50, 100, 100), "B", "b"});
    EXPECT_EQ(numbers(ours(*list.windows(), {first, second})), (std::vector<xcb_window_t>{second, first}));
    client.raise(first);
    EXPECT_EQ(numbers(ours(*list.windows(), {first, second})), (std::vector<xcb_window_t>{first, second}));
}

// The owner of a mapped window is kept between readings; a window may take another class
// while unmapped.
TEST(X11WindowList, AWindowsOwnerIsAskedAgainAfterItWasUnmapped)
{
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    Client client(server.displayName());
    X11WindowList list(server.displayName());

    const xcb_window_t window = client.make({QRect(0, 0, 100, 100), "Before", "w"});
    ASSERT_EQ(ours(*list.windows(), {window}).at(0).ownerName, "Before");
    client.unmap(window);
    ASSERT_EQ(ours(*list.windows(), {window}).at(0).ownerName, "Before");
    client.remapWithClass(window, "After");
    const auto found = ours(*list.windows(), {window});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ownerName, "After");
    EXPECT_EQ(found[0].ownerPid, QCoreApplication::applicationPid());
}

TEST(X11WindowList, UnderAWindowManagerItsStackingAndStatesCount)
{
    PrivateXServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(server.start("openbox", {"--sm-disable"})) << "openbox is listed in scripts/packages.txt";
    X11WindowList list(server.displayName());

    Client client(server.displayName());
    // The window manager announces itself before it is ready, and may miss a window mapped in
    // between: it is ready once it manages a window of ours.
    bool managing = false;
    const QDeadlineTimer ready(10000);
    while (!managing && !ready.hasExpired()) {
        const xcb_window_t probe = client.make({QRect(0, 0, 50, 50), "Probe", "probe"});
        const QDeadlineTimer listed(500);
        while (!managing && !listed.hasExpired()) {
            QThread::msleep(20);
            managing = !ours(list.windows().value_or(std::vector<WindowList::Window>{}), {probe}).empty();
        }
        client.destroy(probe);
    }
    ASSERT_TRUE(managing);

    const xcb_window_t above = client.make({QRect(400, 100, 300, 40), "Meeting", "Controles", false, "_NET_WM_STATE_ABOVE"});
    const xcb_window_t normal = client.make({QRect(50, 60, 640, 480), "Editor", "Documento"});
    const xcb_window_t later = client.make({QRect(90, 90, 300, 300), "Editor", "Otro"});
    const xcb_window_t popUp = client.make({QRect(70, 90, 120, 30), "Editor", "", true});
    const std::vector<xcb_window_t> made{above, normal, later, popUp};

    // Managing takes the window manager a moment: wait until it has mapped them all in the
    // expected order (a window manager is free to stack them otherwise, which fails the test),
    // asking again now and then when there is something to ask.
    const auto waitFor = [&](const std::vector<xcb_window_t>& order, const std::function<void()>& ask = {}) {
        std::vector<WindowList::Window> found;
        const QDeadlineTimer deadline(10000);
        for (int round = 0;; ++round) {
            if (ask && round % 10 == 0)
                ask();
            QThread::msleep(20);
            found = ours(list.windows().value_or(std::vector<WindowList::Window>{}), made);
            const bool shown = std::all_of(found.begin(), found.end(), [](const auto& w) { return w.isOnScreen; });
            if ((numbers(found) == order && shown) || deadline.hasExpired())
                return found;
        }
    };

    const auto found = waitFor({popUp, above, later, normal});
    ASSERT_EQ(numbers(found), (std::vector<xcb_window_t>{popUp, above, later, normal}));
    EXPECT_EQ(found[1].layer, WindowList::floatingLayer);
    EXPECT_EQ(found[1].ownerPid, QCoreApplication::applicationPid());
    EXPECT_EQ(found[1].ownerName, "Meeting");
    EXPECT_EQ(found[3].layer, WindowList::normalLayer);
    // Reparented into a frame, the client keeps its size and lands inside the screen.
    ASSERT_TRUE(found[3].bounds.has_value());
    const platform::Rect& frame = *found[3].bounds;
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    EXPECT_TRUE(frame.minX() >= 0 && frame.minY() >= 0 && frame.maxX() <= 1280 && frame.maxY() <= 800);
    // The window manager's own frames are not windows of their own.
    const auto everything = list.windows();
    ASSERT_TRUE(everything.has_value());
    for (const auto& window : *everything)
        if (window.layer == WindowList::normalLayer) {
            EXPECT_NE(std::find(made.begin(), made.end(), window.number), made.end()) << window.number;
        }

    // Raised by the window manager, a window moves up within its layer only. Early on, openbox
    // may turn the request down.
    const auto activate = [&] { server.run("xdotool", {"windowactivate", QString::number(normal)}); };
    EXPECT_EQ(numbers(waitFor({popUp, above, normal, later}, activate)),
              (std::vector<xcb_window_t>{popUp, above, normal, later}));
}

TEST(X11WindowList, UnreachableServerGivesNoList)
{
    X11WindowList list(":9999");
    EXPECT_EQ(list.windows(), std::nullopt);
}
