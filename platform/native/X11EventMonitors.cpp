/*
 * Listens on an X connection of its own and turns raw pointer input and changes of the active
 * window into signals. The constructor selects both kinds of event on the root window, then a
 * socket notifier runs readEvents(), which hands each event to handle(). To decide whether a press
 * or an activation belongs to this application, handle() asks the server again over the same
 * connection and waits for the answers. The root, the atoms and the input opcode are therefore set
 * before the notifier exists.
 */
#include "platform/native/X11EventMonitors.h"

#include "platform/native/XcbReply.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <xcb/xinput.h>

namespace platform::native {

namespace {

// X numbers the middle button 2, so a middle press does not count as a press outside.
constexpr uint32_t leftButton = 1;
constexpr uint32_t rightButton = 3;

} // namespace

X11EventMonitors::X11EventMonitors(const QByteArray& displayName)
{
    int screenNumber = 0;
    connection_ = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, so the error is asked for here and the
    // destructor still has to disconnect it.
    if (xcb_connection_has_error(connection_))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    root_ = screens.data->root;

    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    activeWindowAtom_ = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    clientListAtom_ = internAtom(connection_, "_NET_CLIENT_LIST");
    // Read after the property events are selected, so a change from here on arrives as an event
    // and is compared with this value.
    lastActive_ = activeWindow();

    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection_, &xcb_input_id);
    // A client has to announce its XInput version before it uses version 2 requests. If that
    // fails, inputOpcode_ stays unset and only the changes of the active window are reported.
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        input && input->present
            ? xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr)
            : nullptr);
    if (version && version->major_version >= 2) {
        inputOpcode_ = input->major_opcode;
        // The request expects the mask words straight after the header, whose length of 1 counts
        // 32-bit words; the struct lays them out that way.
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } masks{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        xcb_input_xi_select_events(connection_, root_, 1, &masks.head);
    }
    xcb_flush(connection_);

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11EventMonitors::readEvents);
}

X11EventMonitors::~X11EventMonitors()
{
    // The notifier watches the connection's descriptor, so it must go before the disconnect closes
    // it.
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

ModifierKeys X11EventMonitors::modifiersHeld() const
{
    if (xcb_connection_has_error(connection_))
        return {};
    // Asked of the server, so the answer holds even when another application has the keyboard
    // focus.
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (!pointer)
        return {};
    const uint16_t mask = pointer->mask;
    return ModifierKeys{bool(mask & XCB_MOD_MASK_SHIFT), bool(mask & XCB_MOD_MASK_CONTROL), bool(mask & XCB_MOD_MASK_1),
                        bool(mask & XCB_MOD_MASK_4)};
}

void X11EventMonitors::readEvents()
{
    // Queries made inside handle() can pull further events into xcb's queue without the socket
    // becoming readable again, so the loop runs until the queue is empty.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        handle(event);
        std::free(event);
    }
    // A broken socket stays readable, and the notifier would otherwise fire without end.
    if (xcb_connection_has_error(connection_))
        notifier_->setEnabled(false);
}

void X11EventMonitors::handle(const xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // Extensions share the generic event type, so the opcode must match before event_type
        // means anything.
        if (!inputOpcode_ || generic->extension != inputOpcode_)
            return;
        if (generic->event_type == XCB_INPUT_RAW_MOTION) {
            Q_EMIT pointerMoved();
        } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
            // Raw presses arrive whichever window is under the pointer, so our own must be ruled
            // out. The button is tested first to spare other buttons the round trips.
            if ((press->detail == leftButton || press->detail == rightButton) && !pointerIsOverOurWindow())
                Q_EMIT mouseDownOutside(press->time);
        }
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->atom != activeWindowAtom_)
            return;
        const xcb_window_t active = activeWindow();
        // A property can be rewritten with the same value, which is no activation.
        if (active == lastActive_)
            return;
        lastActive_ = active;
        const auto ours = ourTopLevels();
        // The active window is usually a client inside a frame, so both sides are compared as
        // children of the root. Having no active window signals nothing but is remembered, so a
        // foreign window signals again when it returns.
        if (active != XCB_NONE && std::find(ours.begin(), ours.end(), topLevelOf(active)) == ours.end())
            Q_EMIT otherApplicationActivated();
    }
}

// Whether a window of ours, or the window manager's frame around one, is under the pointer, as
// the server delivers input (input shapes count). The windows under the pointer are walked from
// the root down: a window of ours that another client holds (an icon embedded in a panel's tray)
// is ours alone, and a press on the rest of that client's window is outside.
bool X11EventMonitors::pointerIsOverOurWindow() const
{
    const std::vector<xcb_window_t> managed = clientList();
    std::vector<xcb_window_t> ours;
    // Our outermost windows, those another client's window holds among them; not Qt's
    // topLevelWindows(), which leaves out whatever it embedded (its own tray icons included).
    for (const QWindow* window : QGuiApplication::allWindows()) {
        const QWindow* parent = window->parent();
        // Requiring a handle also keeps winId() from creating a native window as a side effect.
        if ((parent && parent->type() != Qt::ForeignWindow) || !window->isVisible() || !window->handle())
            continue;
        ours.push_back(xcb_window_t(window->winId()));
        // The frame is added only for managed windows: for an icon held by a panel, topLevelOf()
        // would give the panel and make all of it ours.
        if (std::find(managed.begin(), managed.end(), ours.back()) != managed.end())
            ours.push_back(topLevelOf(ours.back()));
    }
    // Each reply names the child under the pointer one level down. Over an embedded icon the walk
    // goes from root to panel to icon and matches; elsewhere on the panel it runs out of children
    // and the press is outside.
    xcb_window_t window = root_;
    while (true) {
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, window), nullptr));
        if (!pointer || pointer->child == XCB_NONE)
            return false;
        window = pointer->child;
        if (std::find(ours.begin(), ours.end(), window) != ours.end())
            return true;
    }
}

// The windows the window manager manages (_NET_CLIENT_LIST); none without one.
std::vector<xcb_window_t> X11EventMonitors::clientList() const
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, clientListAtom_, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    // A property that is not set comes back with format 0, which gives an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and a window id takes four: 12 bytes are three windows.
    return {windows, windows + xcb_get_property_value_length(reply.get()) / 4};
}

// This application's shown windows, each as the root's child that holds it (a window
// manager's frame, where there is one).
std::vector<xcb_window_t> X11EventMonitors::ourTopLevels() const
{
    std::vector<xcb_window_t> windows;
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->handle())
            windows.push_back(topLevelOf(xcb_window_t(window->winId())));
    return windows;
}

xcb_window_t X11EventMonitors::topLevelOf(xcb_window_t window) const
{
    while (window != XCB_NONE) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree)
            return XCB_NONE;
        // A window without a parent is the root itself and is returned as it is. A window
        // destroyed during the climb gives no reply, hence XCB_NONE.
        if (tree->parent == root_ || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

xcb_window_t X11EventMonitors::activeWindow() const
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeWindowAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

} // namespace platform::native
