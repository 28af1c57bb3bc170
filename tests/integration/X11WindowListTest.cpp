/*
 * Runs the X11 window list against private X servers, either bare or with openbox on them, and
 * checks what it reports about windows made over a separate xcb connection. A test makes windows
 * with Client, reads the list and compares order, layer, bounds, owner and visibility with what
 * was asked of the server. Several tests use two readers: one made anew, which has nothing kept,
 * and one held across a change, which must show that change on its next call. A window manager
 * acts on requests in its own time, so these tests wait in until() for a new reader to see the
 * result before they question the held one.
 */
#include "OverlayDrawer.h"
#include "WindowOpacity.h"
#include "support/PrivateXServer.h"
#include "platform/native/X11WindowList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRect>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <xcb/randr.h>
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
        // The setup data belongs to the connection: screen_ points into it, is never freed here,
        // and keeps the sizes the screen had when the client connected.
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    // X destroys a client's windows when its connection closes, so a test need not destroy its own
    // at the end.
    ~Client() { xcb_disconnect(connection_); }

    // The tests fill this by position, so the order of the fields is part of its use: a new field
    // belongs at the end, or each braced list after it changes meaning.
    struct Options {
        QRect frame;
        QByteArray windowClass;
        QByteArray name;
        bool overrideRedirect = false;
        const char* state = nullptr; // _NET_WM_STATE atom name
        const char* type = nullptr;  // _NET_WM_WINDOW_TYPE atom name
        bool mapped = true;
    };

    // Sets every property before the window is mapped, because a window manager reads them when it
    // takes the window over. On return the server has handled the requests, but a manager may not
    // have mapped the window yet; tests under openbox wait for that themselves.
    xcb_window_t make(const Options& o)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        // X takes the values in the order of the mask's bits, lowest first: back pixel, then
        // override-redirect.
        const uint32_t values[] = {screen_->black_pixel, o.overrideRedirect ? 1u : 0u};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, o.frame.x(), o.frame.y(),
                          o.frame.width(), o.frame.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // Placed where asked, also under a window manager.
        const uint32_t hints[18] = {1 | 2}; // USPosition | USSize
        // WM_NORMAL_HINTS is 18 words of 32 bits. Only the flags word is set, to 3; the others
        // stay zero.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, 18, hints);
        // WM_CLASS holds two strings, instance and class, each ended by a zero byte. "Editor"
        // becomes "editor", zero, "Editor", zero: 14 bytes, which is why the length comes from
        // size() and not from the first zero.
        const QByteArray wmClass = o.windowClass.toLower() + '\0' + o.windowClass + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            o.name.size(), o.name.constData());
        // Writing the property directly is right only before the window is mapped; afterwards the
        // state belongs to the window manager and askForState() has to be used.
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
        // A window left unmapped still exists on the server with all its properties, so a test can
        // map it later.
        if (o.mapped)
            xcb_map_window(connection_, window);
        sync();
        return window;
    }

    // For a window the manager has taken over, this and the other configure requests reach the
    // manager, which decides. For an override-redirect window, or without a manager, the server
    // carries them out at once.
    void raise(xcb_window_t window) { configure(window, XCB_CONFIG_WINDOW_STACK_MODE, {XCB_STACK_MODE_ABOVE}); }
    void lower(xcb_window_t window) { configure(window, XCB_CONFIG_WINDOW_STACK_MODE, {XCB_STACK_MODE_BELOW}); }
    void move(xcb_window_t window, QPoint to)
    {
        // X comes before y, as their bits do in the mask. A negative coordinate keeps its bits
        // through the unsigned cast, and the server reads it as signed again.
        configure(window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, {uint32_t(to.x()), uint32_t(to.y())});
    }
    void resize(xcb_window_t window, QSize to)
    {
        configure(window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, {uint32_t(to.width()), uint32_t(to.height())});
    }

    void map(xcb_window_t window)
    {
        xcb_map_window(connection_, window);
        sync();
    }

    void unmap(xcb_window_t window)
    {
        xcb_unmap_window(connection_, window);
        sync();
    }

    // Puts the window at the new parent's upper left corner. The server unmaps a mapped window
    // first and maps it again afterwards. It is then no longer a child of the root.
    void reparent(xcb_window_t window, xcb_window_t parent)
    {
        xcb_reparent_window(connection_, window, parent, 0, 0);
        sync();
    }

    // Changes only _NET_WM_NAME; the class, from which the tests expect the owner's name, stays as
    // make() set it.
    void rename(xcb_window_t window, const QByteArray& name)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            name.size(), name.constData());
        sync();
    }

    // As a mapped window asks the window manager for a state of _NET_WM_STATE.
    void askForState(xcb_window_t window, const char* state)
    {
        // Zeroed first, so data32[2], the place for a second state to change together with this
        // one, says there is none.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_WM_STATE");
        message.data.data32[0] = 1; // add
        message.data.data32[1] = atom(state);
        message.data.data32[3] = 1; // from an application
        // Sent to the root with the two substructure masks, since that is where a window manager
        // listens. The window's own property is not touched: unless a manager grants the request,
        // nothing changes.
        xcb_send_event(connection_, 0, screen_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        sync();
    }

    // As a display settings tool changes the only output's mode to a lower one.
    void setScreenHeight(uint16_t height)
    {
        // RandR wants a client to state its version before its other requests; the answer itself
        // is not needed.
        std::free(xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
        auto* resources = xcb_randr_get_screen_resources_current_reply(
            connection_, xcb_randr_get_screen_resources_current(connection_, screen_->root), nullptr);
        // The output and crtc arrays lie inside the resources reply, so it is freed only at the
        // end. The first of each is taken, which relies on the server having at least one output
        // and one crtc.
        xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
        const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources)[0];
        const QByteArray name = "w" + QByteArray::number(screen_->width_in_pixels) + "h" + QByteArray::number(height);
        xcb_randr_mode_info_t mode{};
        // The width stays as it was and only the height changes, so x coordinates mean the same
        // before and after.
        mode.width = screen_->width_in_pixels;
        mode.height = height;
        // The timings only have to be consistent: each sync pulse lies after the visible part and
        // before the total. For 1280 by 700 the totals are 1500 and 730, and 60000000 / (1500 *
        // 730) gives about 55 frames a second.
        mode.dot_clock = 60000000;
        mode.hsync_start = mode.width + 20;
        mode.hsync_end = mode.width + 120;
        mode.htotal = mode.width + 220;
        mode.vsync_start = height + 10;
        mode.vsync_end = height + 20;
        mode.vtotal = height + 30;
        mode.name_len = name.size();
        auto* made = xcb_randr_create_mode_reply(
            connection_, xcb_randr_create_mode(connection_, screen_->root, mode, name.size(), name.constData()), nullptr);
        // A mode made on the server belongs to no output yet; the crtc can show it on this output
        // only once it has been added there.
        xcb_randr_add_output_mode(connection_, output, made->mode);
        // The crtc gets the lower mode before the screen shrinks, because RandR refuses a screen
        // size that an active crtc does not fit into. Taking the reply also waits until the mode
        // has been dealt with.
        std::free(xcb_randr_set_crtc_config_reply(
            connection_,
            xcb_randr_set_crtc_config(connection_, crtc, XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, made->mode,
                                      XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
            nullptr));
        // The last two numbers are the size in millimetres, which these tests do not look at.
        xcb_randr_set_screen_size(connection_, screen_->root, mode.width, height, 300, 200);
        sync();
        std::free(made);
        std::free(resources);
    }

    // Empty when the root does not carry the property, as on a server where no window manager has
    // run.
    std::optional<uint32_t> currentDesktop()
    {
        const auto values = rootCardinals("_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
        return values.size() == 1 ? std::optional(values[0]) : std::nullopt;
    }

    // Goes by the list the window manager publishes on the root. Without that property the list
    // reads as empty and no window counts as managed.
    bool isManaged(xcb_window_t window)
    {
        const auto managed = rootCardinals("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
        return std::find(managed.begin(), managed.end(), window) != managed.end();
    }

    // Expects an unmapped window. The class is replaced before the map request, so whoever looks
    // once the window is mapped finds the new one.
    void remapWithClass(xcb_window_t window, const QByteArray& windowClass)
    {
        const QByteArray wmClass = windowClass.toLower() + '\0' + windowClass + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        xcb_map_window(connection_, window);
        sync();
    }

    // Destroying a window that is already gone does no harm here: the error is only queued on the
    // connection as an event, and sync() still gets its reply.
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(connection_, window);
        sync();
    }

    // Asks for something trivial and waits for the answer. The server handles one client's
    // requests in order, so the reply means all earlier ones have been carried out. It says
    // nothing about a window manager, which may still have its own part to do.
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    // The window's own area on the screen, y up as pointsOf() has it, without what the window
    // manager drew around it.
    platform::Rect ownArea(xcb_window_t window)
    {
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        // Geometry alone gives a position relative to the parent, which under a window manager is
        // the frame. Translating the window's corner to the root gives the place on the screen.
        auto* position = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr);
        platform::Rect area;
        // Relies on a screen 800 high. If the window is gone, either reply may be null and the
        // default rectangle is returned.
        if (geometry && position)
            area = platform::Rect{double(position->dst_x), double(800 - position->dst_y - geometry->height),
                                  double(geometry->width), double(geometry->height)};
        std::free(geometry);
        std::free(position);
        return area;
    }

private:
    // Takes one value for each bit in the mask, lowest bit first. xcb counts the bits and reads
    // that many values, so a shorter list would be read past its end.
    void configure(xcb_window_t window, uint16_t mask, const std::vector<uint32_t>& values)
    {
        xcb_configure_window(connection_, window, mask, values.data());
        sync();
    }

    std::vector<uint32_t> rootCardinals(const char* property, xcb_atom_t type)
    {
        // Reads up to 1024 values of 32 bits, ample for the few windows made here; a longer
        // property would be cut off.
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, screen_->root, atom(property), type, 0, 1024), nullptr);
        std::vector<uint32_t> values;
        // An absent property comes back with format 0, and one of another type without a value;
        // both give an empty result. The length is in bytes, hence the division by 4.
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    xcb_atom_t atom(const char* name)
    {
        // The 0 lets the server create an atom it does not know yet, so a name is never refused
        // for being new. Each call is a round trip, which is cheap enough for a test.
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    // Owned: opened in the constructor, closed in the destructor.
    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
};

// Ours among the server's windows, in the listed order.
std::vector<WindowList::Window> ours(const std::vector<WindowList::Window>& all, const std::vector<xcb_window_t>& made)
{
    // The order is that of `all`, not of `made`. A window that is not listed is simply left out,
    // so comparing the numbers also proves which windows are absent.
    std::vector<WindowList::Window> found;
    for (const auto& window : all)
        if (std::find(made.begin(), made.end(), window.number) != made.end())
            found.push_back(window);
    return found;
}

using Windows = std::vector<WindowList::Window>;

// Null if the window is not listed. The pointer leads into `windows`, so it may be used only while
// that vector lives; with a temporary, that means within the same expression.
const WindowList::Window* find(const Windows& windows, xcb_window_t number)
{
    const auto found =
        std::find_if(windows.begin(), windows.end(), [&](const WindowList::Window& window) { return window.number == number; });
    return found == windows.end() ? nullptr : &*found;
}

// False both for a window that is listed but off screen and for one that is not listed at all.
bool shown(const Windows& windows, xcb_window_t number)
{
    const WindowList::Window* window = find(windows, number);
    return window && window->isOnScreen;
}

// The list runs from front to back, so a lower address within the same vector means further in
// front. False if either window is absent, which makes it usable as a condition to wait for.
bool ahead(const Windows& windows, xcb_window_t front, xcb_window_t back)
{
    const WindowList::Window* a = find(windows, front);
    const WindowList::Window* b = find(windows, back);
    return a && b && a < b;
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
    // X gives the distance of the upper edge from the top, and the result holds that of the lower
    // edge from the bottom. A window at y 100 with height 40 gets 800 - 100 - 40 = 660.
    return platform::Rect{double(x11.x()), double(800 - x11.y() - x11.height()), double(x11.width()), double(x11.height())};
}

} // namespace

namespace {

// A server of the test's own, without a window manager, and a client that makes windows on it.
struct X11WindowListOnItsOwnServer : ::testing::Test {
    // The members are already constructed by now; a failed assertion here keeps the test body from
    // running.
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    // Declared first because the client and the list are built from its display name, and
    // destroyed last, after both have let go of it.
    PrivateXServer server;
    Client client{server.displayName()};
    X11WindowList list{server.displayName()};
};

} // namespace

TEST_F(X11WindowListOnItsOwnServer, WithoutWindowManagerLayersComeFromTheWindowsOwnRequests)
{
    const QRect aboveFrame(400, 100, 300, 40);
    // Two windows asking for special layers are made among ordinary ones, so that plain creation
    // order cannot produce the expected result by chance.
    const xcb_window_t above = client.make({aboveFrame, "Meeting", "Controles", false, "_NET_WM_STATE_ABOVE"});
    const xcb_window_t normal = client.make({QRect(50, 60, 640, 480), "Editor", "Documento"});
    const xcb_window_t popUp = client.make({QRect(70, 90, 120, 30), "Editor", "", true});
    const xcb_window_t dock = client.make({QRect(0, 770, 1280, 30), "Panel", "panel", false, nullptr, "_NET_WM_WINDOW_TYPE_DOCK"});
    // Never mapped, yet expected in the list, marked as off screen.
    const xcb_window_t hidden = client.make({QRect(10, 10, 200, 100), "Editor", "Oculta", false, nullptr, nullptr, false});
    // A desktop window is expected to be left out. It is still among the numbers looked for below,
    // so the exact comparison fails if it appears.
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
    // Client sets no process property on its windows. It lives in this process, so the owner has
    // to come out as the test's own.
    EXPECT_EQ(meeting.ownerPid, QCoreApplication::applicationPid());
    EXPECT_EQ(meeting.ownerName, "Meeting");
    EXPECT_EQ(meeting.name, "Controles");
    EXPECT_EQ(meeting.bounds, pointsOf(aboveFrame));
    EXPECT_TRUE(meeting.isOnScreen);
    // Worked by hand rather than through pointsOf(), as a check on that too: 800 - 60 - 480 = 260.
    EXPECT_EQ(found[4].bounds, (platform::Rect{50, 260, 640, 480}));
    EXPECT_FALSE(found[3].isOnScreen);
    EXPECT_TRUE(found[0].isOnScreen);
}

TEST_F(X11WindowListOnItsOwnServer, WithoutWindowManagerWindowsOfOneLayerFollowTheServerStacking)
{
    const xcb_window_t first = client.make({QRect(0, 0, 100, 100), "A", "a"});
    const xcb_window_t second = client.make({QRect(50, 50, 100, 100), "B", "b"});
    // X puts a new window on top of its siblings, so the one made last comes first.
    EXPECT_EQ(numbers(ours(*list.windows(), {first, second})), (std::vector<xcb_window_t>{second, first}));
    // The same list is read before and after, so it also has to notice a pure change of stacking.
    client.raise(first);
    EXPECT_EQ(numbers(ours(*list.windows(), {first, second})), (std::vector<xcb_window_t>{first, second}));
}

// The owner of a mapped window is kept between readings; a window may take another class
// while unmapped.
TEST_F(X11WindowListOnItsOwnServer, AWindowsOwnerIsAskedAgainAfterItWasUnmapped)
{
    const xcb_window_t window = client.make({QRect(0, 0, 100, 100), "Before", "w"});
    ASSERT_EQ(ours(*list.windows(), {window}).at(0).ownerName, "Before");
    client.unmap(window);
    // Unmapping alone changes nothing about the owner: the window stays listed, under the old
    // class.
    ASSERT_EQ(ours(*list.windows(), {window}).at(0).ownerName, "Before");
    client.remapWithClass(window, "After");
    const auto found = ours(*list.windows(), {window});
    ASSERT_EQ(found.size(), 1u);
    // An owner kept from the first reading would still say "Before" here.
    EXPECT_EQ(found[0].ownerName, "After");
    EXPECT_EQ(found[0].ownerPid, QCoreApplication::applicationPid());
}

namespace {

// An upper limit in milliseconds. The waits end as soon as their condition holds, so a generous
// value costs time only when something fails.
constexpr int waitMs = 10000;

// A private server with openbox, and windows made on it by another client.
struct X11WindowListUnderOpenbox : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        ASSERT_TRUE(startWindowManager()) << "openbox is listed in scripts/packages.txt";
    }

    // The window manager announces itself before it is ready, and may miss a window mapped in
    // between: it is ready once it manages a window of ours.
    bool startWindowManager()
    {
        // Openbox runs without a session manager, as there is none on this server. The function is
        // also called in the middle of a test, to start openbox again after it was stopped.
        if (!server.start("openbox", {"--sm-disable"}))
            return false;
        bool managing = false;
        const QDeadlineTimer ready(waitMs);
        while (!managing && !ready.hasExpired()) {
            // Each round makes a new probe, because one that the manager missed might never be
            // taken over. A round lasts at most 500 ms, and the time limit is looked at between
            // rounds.
            const xcb_window_t probe = client.make({QRect(0, 0, 50, 50), "Probe", "probe"});
            // Both are needed: the manager counts the window as its own, and a reader sees it on
            // screen.
            managing = QTest::qWaitFor([&] { return client.isManaged(probe) && shown(fresh(), probe); }, 500);
            // Removed in every round, so that no probe is left among the windows of the test.
            client.destroy(probe);
        }
        return managing;
    }

    // What a reader that keeps nothing from before sees now.
    Windows fresh() const { return X11WindowList(server.displayName()).windows().value_or(Windows{}); }

    // Until a fresh reading satisfies `condition`; `ask` again now and then, for requests a
    // window manager may turn down early on.
    bool until(const std::function<bool(const Windows&)>& condition, const std::function<void()>& ask = {})
    {
        // Asks on the first try and then on every tenth: tries 0, 10, 20 and so on. The request
        // may therefore be made several times, and `ask` has to be something that can be repeated
        // without harm.
        int round = 0;
        return QTest::qWaitFor([&] {
            if (ask && round++ % 10 == 0)
                ask();
            return condition(fresh());
        }, waitMs);
    }

    bool xdotool(const QStringList& arguments) { return server.run("xdotool", arguments); }

    // The server comes before the client that connects to it. There is no list here: each test
    // makes its own at the moment from which it wants things to be kept.
    PrivateXServer server;
    Client client{server.displayName()};
};

} // namespace

TEST_F(X11WindowListUnderOpenbox, ItsStackingAndStatesCount)
{
    // Made before any of the windows, but first read only after a fresh reader has seen the final
    // order.
    X11WindowList list(server.displayName());
    const xcb_window_t above = client.make({QRect(400, 100, 300, 40), "Meeting", "Controles", false, "_NET_WM_STATE_ABOVE"});
    const xcb_window_t normal = client.make({QRect(50, 60, 640, 480), "Editor", "Documento"});
    const xcb_window_t later = client.make({QRect(90, 90, 300, 300), "Editor", "Otro"});
    const xcb_window_t popUp = client.make({QRect(70, 90, 120, 30), "Editor", "", true});
    const std::vector<xcb_window_t> made{above, normal, later, popUp};

    // Managing takes the window manager a moment: wait until it has mapped them all in the
    // expected order (a window manager is free to stack them otherwise, which fails the test).
    const auto inOrder = [&](const std::vector<xcb_window_t>& order) {
        // The order is copied, because the returned condition outlives the parameter; `made` lives
        // until the end of the test and can be referred to.
        return [&made, order](const Windows& windows) {
            const auto found = ours(windows, made);
            return numbers(found) == order
                && std::all_of(found.begin(), found.end(), [](const auto& w) { return w.isOnScreen; });
        };
    };
    ASSERT_TRUE(until(inOrder({popUp, above, later, normal})));
    const auto found = ours(list.windows().value_or(Windows{}), made);
    ASSERT_EQ(numbers(found), (std::vector<xcb_window_t>{popUp, above, later, normal}));
    EXPECT_EQ(found[1].layer, WindowList::floatingLayer);
    EXPECT_EQ(found[1].ownerPid, QCoreApplication::applicationPid());
    EXPECT_EQ(found[1].ownerName, "Meeting");
    EXPECT_EQ(found[3].layer, WindowList::normalLayer);
    // Reparented into a frame, the client keeps its size, and the frame around it lands inside
    // the screen.
    ASSERT_TRUE(found[3].bounds.has_value());
    // Refers into `found`, which therefore has to stay unchanged below.
    const platform::Rect& frame = *found[3].bounds;
    // The window's own size is what was asked for, while the listed bounds may only be larger:
    // they take in the frame.
    EXPECT_EQ(client.ownArea(normal).width, 640);
    EXPECT_EQ(client.ownArea(normal).height, 480);
    EXPECT_TRUE(frame.width >= 640 && frame.height >= 480);
    EXPECT_TRUE(frame.minX() >= 0 && frame.minY() >= 0 && frame.maxX() <= 1280 && frame.maxY() <= 800);
    // The window manager's own frames are not windows of their own.
    for (const auto& window : list.windows().value_or(Windows{}))
        if (window.layer == WindowList::normalLayer) {
            // A frame listed by itself would show up here under a number that no client of this
            // test made.
            EXPECT_NE(std::find(made.begin(), made.end(), window.number), made.end()) << window.number;
        }

    // Raised by the window manager, a window moves up within its layer only.
    const auto activate = [&] { xdotool({"windowactivate", QString::number(normal)}); };
    // The activated window passes `later` but stays behind the keep-above window and the pop-up.
    // Activation is asked for again now and then until the order holds.
    ASSERT_TRUE(until(inOrder({popUp, above, normal, later}), activate));
    EXPECT_EQ(numbers(ours(list.windows().value_or(Windows{}), made)),
              (std::vector<xcb_window_t>{popUp, above, normal, later}));
}

// Full-screen is the window manager's word: a window asks for it, the manager grants it and
// makes the window cover the screen; focused, openbox stacks it over keep-above windows too, and
// so it is listed.
TEST_F(X11WindowListUnderOpenbox, AFullScreenWindowIsToldAsTheManagerKeepsIt)
{
    const xcb_window_t above = client.make({QRect(500, 0, 236, 30), "Pill", "píldora", false, "_NET_WM_STATE_ABOVE"});
    const xcb_window_t film = client.make({QRect(100, 100, 400, 300), "Video", "Película"});
    const xcb_window_t other = client.make({QRect(50, 50, 200, 200), "Editor", "Documento"});
    ASSERT_TRUE(until([&](const Windows& now) { return shown(now, film) && shown(now, other) && shown(now, above); }));
    // Fixes the starting point: the keep-above window is in front first, so the reversed order
    // further down is a real change.
    ASSERT_TRUE(ahead(fresh(), above, film));
    const auto fullScreen = [&](const Windows& now) {
        const WindowList::Window* window = find(now, film);
        return window && window->isFullScreen;
    };
    // Asked for by message, since the window is already mapped and its state is the manager's to
    // set.
    ASSERT_TRUE(until(fullScreen, [&] { client.askForState(film, "_NET_WM_STATE_FULLSCREEN"); }));
    // Waited for separately: the manager may publish the state before the window has its new size.
    EXPECT_TRUE(until([&](const Windows& now) {
        const WindowList::Window* window = find(now, film);
        return window && window->bounds == platform::Rect{0, 0, 1280, 800};
    }));
    EXPECT_FALSE(find(fresh(), other)->isFullScreen);
    X11WindowList list(server.displayName());
    // Ignores the fresh reading it is given and asks the held list instead, so it is the held list
    // that has to come to the new order.
    EXPECT_TRUE(until([&](const Windows&) { return ahead(list.windows().value_or(Windows{}), film, above); },
                      [&] { xdotool({"windowactivate", QString::number(film)}); }));
    // The keep-above window keeps its layer although the film is listed ahead of it: in this case
    // the order follows the server's stacking and not the layer.
    EXPECT_EQ(find(fresh(), above)->layer, WindowList::floatingLayer);
}

// What the server draws of a managed window is the frame around it, title bar and border
// included, where the server stacks that frame; a window the manager does not manage stands where
// the server has it, also below the frames.
TEST_F(X11WindowListUnderOpenbox, AManagedWindowIsItsFrameWhereTheServerStacksIt)
{
    const xcb_window_t window = client.make({QRect(300, 200, 400, 300), "Editor", "Documento"});
    const xcb_window_t popUp = client.make({QRect(350, 150, 100, 100), "Editor", "", true});
    // The window was asked for with a height of 300, so a greater one shows that the manager has
    // put its frame around it. Without this wait the unframed window might be measured.
    const auto framed = [&](const Windows& now) {
        const WindowList::Window* listed = find(now, window);
        return shown(now, popUp) && listed && listed->isOnScreen && listed->bounds
            && listed->bounds->height > 300;
    };
    ASSERT_TRUE(until(framed));
    X11WindowList list(server.displayName());
    const Windows before = list.windows().value_or(Windows{});
    ASSERT_TRUE(find(before, window) && find(before, window)->bounds);
    // Copied, so that it does not depend on the reading it came from.
    const platform::Rect frame = *find(before, window)->bounds;
    const platform::Rect own = client.ownArea(window);
    EXPECT_EQ(own.width, 400);
    EXPECT_EQ(own.height, 300);
    // With y counting up, the title bar adds to maxY, which must be strictly greater. The other
    // three edges may coincide, for a theme without borders.
    EXPECT_TRUE(frame.minX() <= own.minX() && frame.maxX() >= own.maxX() && frame.minY() <= own.minY()
                && frame.maxY() > own.maxY())
        << "the title bar stands above the window's own area";
    EXPECT_TRUE(ahead(before, popUp, window));

    // The pop-up is override-redirect, so the server lowers it directly, beneath the frames of
    // managed windows.
    client.lower(popUp);
    ASSERT_TRUE(until([&](const Windows& now) { return ahead(now, window, popUp); }));
    // The held list had the pop-up in front at its last reading and has to turn the order round.
    EXPECT_TRUE(ahead(list.windows().value_or(Windows{}), window, popUp));
}

namespace {

// The windows one change starts from, made afresh for each.
struct Scene {
    // Ids stay XCB_NONE until a window is made; the clean-up at the end of a row skips those.
    xcb_window_t below = XCB_NONE; // managed, partly under `above`
    xcb_window_t above = XCB_NONE;
    xcb_window_t unmapped = XCB_NONE; // made, never mapped
    xcb_window_t popUp = XCB_NONE;    // override-redirect, as menus are
    xcb_window_t holder = XCB_NONE;   // override-redirect
    xcb_window_t created = XCB_NONE;  // made by the change
};

// One row of the table. `make` carries out the change and may write to the scene, and `shows`
// tells from a reading whether it has arrived. `shows` must be false when the first reading is
// passed as both arguments, and true afterwards.
struct Change {
    const char* what;
    std::function<void(Scene&)> make;
    std::function<bool(const Scene&, const Windows& before, const Windows& now)> shows;
    // Done, and seen by a fresh reading, before the list is read the first time.
    std::function<bool(Scene&)> prepare = {};
};

// With the sizes used below, the lower window covers x 100 to 400 and y 150 to 350, and the upper
// one starts at 250, 250. They overlap by 150 by 100, so raising and lowering really changes what
// is seen.
constexpr QPoint belowAt(100, 150);

} // namespace

// The list keeps its answer between changes; whatever X changes, through the window manager
// or around it, shows on the very next call. Each row reads once, makes the change from
// another client, waits until a reader that keeps nothing sees it, then asks the kept list.
TEST_F(X11WindowListUnderOpenbox, EveryChangeShowsOnTheNextCall)
{
    // Workspaces count from 0, so this is the second one. Returns only once a fresh reading no
    // longer shows the window.
    const auto onDesktop1 = [&](Scene& s) {
        return xdotool({"set_desktop_for_window", QString::number(s.below), "1"})
            && until([&](const Windows& now) { return !shown(now, s.below); });
    };
    const auto stopWindowManager = [&] { return server.run("openbox", {"--exit"}); };
    // The rows pass constData() on, so this array has to outlive them.
    const QByteArray display = server.displayName();
    // Requires the window to be listed, as find() is not checked for null.
    const auto opacityOf = [](const Windows& now, xcb_window_t window) { return find(now, window)->opacity; };
    // The rows share one server and run in this order. The one that stops the window manager
    // leaves none behind, and the last row begins by starting it again, so a row that needs a
    // manager belongs before these two.
    const std::vector<Change> changes{
        {"raised over another", [&](Scene& s) { client.raise(s.below); },
         [](const Scene& s, const Windows&, const Windows& now) { return ahead(now, s.below, s.above); }},
        {"lowered under another", [&](Scene& s) { client.lower(s.above); },
         [](const Scene& s, const Windows&, const Windows& now) { return ahead(now, s.below, s.above); }},
        {"moved", [&](Scene& s) { client.move(s.below, belowAt + QPoint(100, 0)); },
         [](const Scene& s, const Windows& before, const Windows& now) {
             // Compares with the earlier reading and not with belowAt, because the listed bounds
             // are those of the frame, whose edge need not be the client's.
             return find(now, s.below)->bounds->x == find(before, s.below)->bounds->x + 100;
         }},
        {"resized", [&](Scene& s) { client.resize(s.below, QSize(350, 200)); },
         [](const Scene& s, const Windows& before, const Windows& now) {
             // The client grows from 300 to 350 wide. The frame adds the same amount before and
             // after, so the difference is exactly 50.
             return find(now, s.below)->bounds->width == find(before, s.below)->bounds->width + 50;
         }},
        {"mapped", [&](Scene& s) { client.map(s.unmapped); },
         [](const Scene& s, const Windows&, const Windows& now) { return shown(now, s.unmapped); }},
        {"unmapped", [&](Scene& s) { client.unmap(s.above); },
         [](const Scene& s, const Windows&, const Windows& now) { return !shown(now, s.above); }},
        {"iconified", [&](Scene& s) { xdotool({"windowminimize", QString::number(s.above)}); },
         [](const Scene& s, const Windows&, const Windows& now) { return !shown(now, s.above); }},
        {"destroyed", [&](Scene& s) { client.destroy(s.above); },
         [](const Scene& s, const Windows&, const Windows& now) { return !find(now, s.above); }},
        {"created", [&](Scene& s) { s.created = client.make({QRect(200, 40, 80, 80), "Editor", "", true}); },
         [](const Scene& s, const Windows&, const Windows& now) { return shown(now, s.created); }},
        {"reparented", [&](Scene& s) { client.reparent(s.popUp, s.holder); },
         [](const Scene& s, const Windows&, const Windows& now) { return !find(now, s.popUp); }},
        {"kept above others", [&](Scene& s) { client.askForState(s.below, "_NET_WM_STATE_ABOVE"); },
         [](const Scene& s, const Windows&, const Windows& now) {
             // Both the layer and the place in front of `above` have to change; the window started
             // out behind it.
             return find(now, s.below)->layer == WindowList::floatingLayer && ahead(now, s.below, s.above);
         }},
        {"moved to another workspace", [&](Scene& s) { xdotool({"set_desktop_for_window", QString::number(s.below), "1"}); },
         [](const Scene& s, const Windows&, const Windows& now) { return !shown(now, s.below); }},
        {"another workspace shown", [&](Scene&) { xdotool({"set_desktop", "1"}); },
         [](const Scene& s, const Windows&, const Windows& now) { return !shown(now, s.below); }},
        {"renamed", [&](Scene& s) { client.rename(s.below, "Renombrada"); },
         [](const Scene& s, const Windows&, const Windows& now) { return find(now, s.below)->name == "Renombrada"; }},
        // What a compositing manager is asked for, on the window or on the frame around it.
        {"made transparent", [&](Scene& s) { setWindowOpacity(s.below, 0, display.constData()); },
         [&](const Scene& s, const Windows&, const Windows& now) { return opacityOf(now, s.below) == 0; }},
        {"its frame made half transparent",
         [&](Scene& s) { setWindowOpacity(topLevelOf(s.below, display.constData()), 0.5, display.constData()); },
         [&](const Scene& s, const Windows&, const Windows& now) { return std::abs(opacityOf(now, s.below) - 0.5) < 0.01; }},
        {"opaque again", [&](Scene& s) { setWindowOpacity(s.below, std::nullopt, display.constData()); },
         [&](const Scene& s, const Windows&, const Windows& now) { return opacityOf(now, s.below) == 1; },
         [&](Scene& s) {
             // An untouched window is opaque already, and the change would seem to be there before
             // it was made. So it is made transparent first, and that is waited for.
             setWindowOpacity(s.below, 0, display.constData());
             return until([&](const Windows& now) { return opacityOf(now, s.below) == 0; });
         }},
        // Its windows on other workspaces come back into view with it gone.
        {"window manager stopped", [&](Scene&) { stopWindowManager(); },
         [](const Scene& s, const Windows&, const Windows& now) { return shown(now, s.below); }, onDesktop1},
        {"window manager started", [&](Scene&) { startWindowManager(); },
         [](const Scene& s, const Windows&, const Windows& now) { return !shown(now, s.below); },
         [&](Scene& s) {
             // Puts the window on the second workspace and then stops the manager, which brings
             // the window back into view. The manager started by the change is expected to find it
             // assigned there and to hide it again.
             return startWindowManager() && onDesktop1(s) && stopWindowManager()
                 && until([&](const Windows& now) { return shown(now, s.below); });
         }},
    };

    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // A new list for each row, so that nothing kept from one change can help or hinder the
        // next.
        X11WindowList list(server.displayName());
        Scene scene;
        scene.below = client.make({QRect(belowAt, QSize(300, 200)), "Editor", "Debajo"});
        scene.above = client.make({QRect(belowAt + QPoint(150, 100), QSize(300, 200)), "Editor", "Encima"});
        scene.unmapped = client.make({QRect(600, 300, 100, 100), "Editor", "Luego", false, nullptr, nullptr, false});
        scene.popUp = client.make({QRect(700, 40, 80, 30), "Editor", "", true});
        scene.holder = client.make({QRect(800, 40, 80, 30), "Editor", "", true});
        // `unmapped` is left out, as it is not meant to show yet. With the rest on screen and in
        // order, anything seen later comes from the change.
        ASSERT_TRUE(until([&](const Windows& now) {
            return ahead(now, scene.above, scene.below) && shown(now, scene.below) && shown(now, scene.above)
                && shown(now, scene.popUp) && shown(now, scene.holder);
        }));
        if (change.prepare) {
            ASSERT_TRUE(change.prepare(scene));
        }

        // The reading that the list may keep. All that follows checks that it does not outlive the
        // change.
        const auto before = list.windows();
        ASSERT_TRUE(before.has_value());
        // Guards the row itself: if the condition held already, it would prove nothing.
        ASSERT_FALSE(change.shows(scene, *before, *before));
        change.make(scene);
        // A fresh reader has to see the change first. If it never arrives, the row fails here and
        // the held list is not blamed.
        ASSERT_TRUE(until([&](const Windows& now) { return change.shows(scene, *before, now); }));
        // Asked exactly once, without waiting: an answer that is right only on a later call counts
        // as a failure.
        const auto now = list.windows();
        ASSERT_TRUE(now.has_value());
        EXPECT_TRUE(change.shows(scene, *before, *now));

        // A window the change destroyed is destroyed again, which X refuses harmlessly.
        for (xcb_window_t window : {scene.below, scene.above, scene.unmapped, scene.popUp, scene.holder, scene.created})
            if (window != XCB_NONE)
                client.destroy(window);
        // A row may leave the second workspace in view. The next scene has to start on the first,
        // or moving a window to the second would not hide it.
        if (client.currentDesktop().value_or(0) != 0) {
            xdotool({"set_desktop", "0"});
            ASSERT_TRUE(QTest::qWaitFor([&] { return client.currentDesktop() == 0u; }, waitMs));
        }
    }
}

// Bounds count up from the primary display's lower edge, which moves with its mode.
TEST_F(X11WindowListOnItsOwnServer, AScreenOfAnotherSizeShowsOnTheNextCall)
{
    const xcb_window_t window = client.make({QRect(50, 60, 640, 480), "Editor", "Documento"});
    ASSERT_EQ(find(list.windows().value_or(Windows{}), window)->bounds, pointsOf(QRect(50, 60, 640, 480)));

    client.setScreenHeight(700);
    // pointsOf() reckons with 800 and cannot be used here. The lower edge is now at 700 - 60 - 480
    // = 160 instead of 260, although the window itself has not moved.
    const platform::Rect lower{50, 700 - 60 - 480, 640, 480};
    // A new reader confirms first that the server has the new size; only then is the held list
    // asked.
    ASSERT_EQ(find(X11WindowList(server.displayName()).windows().value_or(Windows{}), window)->bounds, lower);
    EXPECT_EQ(find(list.windows().value_or(Windows{}), window)->bounds, lower);
}

// The compositing overlay window is never among the root's children. What a locker draws there
// stands in front of every window, whether the overlay was made before the list first read the
// server or after; what the compositing manager draws there (the desktop) is not listed.
TEST_F(X11WindowListOnItsOwnServer, WhatOthersDrawInTheCompositingOverlayStandsInFrontOfAll)
{
    enum class Compositor { none, startedBefore, startedAfter };
    // A pop-up is the strictest rival for the front, as the window drawn in the overlay is
    // expected in the same layer.
    const xcb_window_t popUp = client.make({QRect(0, 0, 300, 200), "Menu", "menú", true});
    for (const Compositor compositing : {Compositor::none, Compositor::startedBefore, Compositor::startedAfter}) {
        SCOPED_TRACE(int(compositing));
        // Lives for one round, so each round starts without a compositing manager of its own.
        std::optional<OverlayDrawer> compositor;
        if (compositing == Compositor::startedBefore)
            compositor.emplace(OverlayDrawer::Kind::compositor, server.displayName());
        X11WindowList fresh(server.displayName());
        // Forces the first reading now, so that the overlay in the startedAfter round comes up
        // only after the list has read the server.
        ASSERT_TRUE(fresh.windows());
        if (compositing == Compositor::startedAfter)
            compositor.emplace(OverlayDrawer::Kind::compositor, server.displayName());
        const auto listed = [&](xcb_window_t window) { return find(fresh.windows().value_or(Windows{}), window); };
        if (compositor) {
            ASSERT_NE(compositor->window(), XCB_NONE);
            EXPECT_EQ(listed(compositor->window()), nullptr);
        }
        {
            // Gone at the end of this block, which the wait below relies on.
            const OverlayDrawer locker(OverlayDrawer::Kind::locker, server.displayName(), QRect(10, 20, 100, 50));
            ASSERT_NE(locker.window(), XCB_NONE);
            const Windows windows = fresh.windows().value_or(Windows{});
            ASSERT_FALSE(windows.empty());
            // Being first in the whole list is the point here; the comparison with the pop-up
            // further down follows from it and names the rival if it fails.
            EXPECT_EQ(windows.front().number, locker.window());
            EXPECT_EQ(windows.front().layer, WindowList::popUpLayer);
            // Here 800 - 20 - 50 = 730 is the lower edge expected for what the locker draws.
            EXPECT_EQ(windows.front().bounds, pointsOf(QRect(10, 20, 100, 50)));
            EXPECT_TRUE(windows.front().isOnScreen);
            EXPECT_TRUE(ahead(windows, locker.window(), popUp));
        }
        // With the locker gone the same list has to drop its window and put the pop-up in front
        // again, also while a compositing manager is still drawing in the overlay.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fresh.windows() && !fresh.windows()->empty()
                                                 && fresh.windows()->front().number == popUp; }, 5000));
    }
}

TEST(X11WindowList, UnreachableServerGivesNoList)
{
    // Counts on no server running under this display number. The result has to be no value at all,
    // which differs from an empty list: that would mean a server was read and had no windows.
    X11WindowList list(":9999");
    EXPECT_EQ(list.windows(), std::nullopt);
}
