#include "platform/native/X11WindowList.h"

#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <QFile>
#include <QRect>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/res.h>

namespace platform::native {

namespace {

constexpr quint32 allDesktops = 0xFFFFFFFF;

struct Requests {
    xcb_window_t window = XCB_NONE;
    // The root's child that holds it: what the server draws of it is that child's area.
    xcb_window_t frame = XCB_NONE;
    XcbReply<xcb_get_window_attributes_reply_t> attributes;
    xcb_get_geometry_cookie_t geometry{};
    xcb_get_property_cookie_t type{}, state{}, desktop{}, netName{};
    // Asked only where not known yet: what it asks a compositing manager for, and what its
    // frame asks, where it has one.
    std::optional<xcb_get_property_cookie_t> opacity;
    std::optional<xcb_get_property_cookie_t> frameOpacity;
    // Asked only for a window whose owner is not known yet.
    std::optional<xcb_get_property_cookie_t> windowClass;
    // The server's word on the owner where it can give it, else the owner's own.
    std::optional<xcb_res_query_client_ids_cookie_t> client;
    std::optional<xcb_get_property_cookie_t> declaredPid;
};

constexpr uint32_t rootEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr uint32_t windowEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// Windows are selected before anything of them is read, so that every later change reaches
// us, and once on a connection: until X tells they were destroyed, or the tree changed.
class Watches {
public:
    Watches(xcb_connection_t* c, QSet<quint32>& watched) : c_(c), watched_(watched) {}
    ~Watches() { settle(); }

    // False when the window is watched already.
    bool add(xcb_window_t window, uint32_t events = windowEvents)
    {
        if (watched_.contains(window))
            return false;
        watched_.insert(window);
        pending_.push_back({xcb_change_window_attributes_checked(c_, window, XCB_CW_EVENT_MASK, &events), window});
        return true;
    }

    // Checked, so that a window gone in between leaves no error in the queue (its end reaches us
    // as an event where it matters); the check costs no round trip once a later reply is in.
    void settle()
    {
        for (const auto& [cookie, window] : pending_)
            if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
                watched_.remove(window);
                std::free(error);
            }
        pending_.clear();
    }

private:
    xcb_connection_t* c_;
    QSet<quint32>& watched_;
    std::vector<std::pair<xcb_void_cookie_t, xcb_window_t>> pending_;
};

xcb_window_t parentOf(xcb_connection_t* c, xcb_query_tree_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, &error));
    std::free(error);
    return tree ? tree->parent : XCB_NONE;
}

// The windows the window manager keeps, when a live one publishes them; `frames` then
// holds the root's child that holds each of its windows: the frame it drew around it, or the
// window itself where it left it on the root. A window changes its frame only by a reparenting,
// which the events tell, so only a window whose frame is not known yet is asked for it. Windows
// between a window and its frame move and hide it with them, and are watched too; most window
// managers put a window straight into its frame, so this seldom asks anything.
std::optional<std::vector<xcb_window_t>> managedStacking(XConnection& x, xcb_window_t check,
                                                         const std::vector<xcb_window_t>& listed,
                                                         const QSet<xcb_window_t>& children, Watches& watches,
                                                         QHash<quint32, quint32>& frames)
{
    xcb_connection_t* c = x.get();
    xcb_ewmh_connection_t* ewmh = x.ewmh();
    watches.add(check);
    const xcb_get_property_cookie_t selfCookie = xcb_ewmh_get_supporting_wm_check(ewmh, check);
    QHash<quint32, quint32> found;
    // A listed window, and the window on its way up whose parent is asked.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> level;
    for (xcb_window_t window : listed) {
        watches.add(window);
        const auto known = frames.constFind(window);
        if (children.contains(window))
            found.insert(window, window);
        else if (known != frames.constEnd() && children.contains(*known))
            found.insert(window, *known);
        else
            level.emplace_back(window, window);
    }
    // A window manager that died leaves the root's property behind, but not its check window.
    xcb_window_t self = XCB_NONE;
    const bool alive = xcb_ewmh_get_supporting_wm_check_reply(ewmh, selfCookie, &self, nullptr) && self == check;
    while (!level.empty()) {
        std::vector<xcb_query_tree_cookie_t> parents;
        parents.reserve(level.size());
        for (const auto& [window, at] : level)
            parents.push_back(xcb_query_tree(c, at));
        std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const xcb_window_t parent = parentOf(c, parents[i]);
            // Gone, or moved since the root was read: the events of that make the next call read again.
            if (parent == XCB_NONE || parent == x.root())
                continue;
            if (children.contains(parent)) {
                found.insert(level[i].first, parent);
            } else {
                watches.add(parent);
                next.emplace_back(level[i].first, parent);
            }
        }
        watches.settle();
        level = std::move(next);
    }
    frames = std::move(found);
    if (!alive)
        return std::nullopt;
    return listed;
}

// The windows a window manager keeps: its stacking list, and those of its client list that the
// stacking list lacks. Some managers publish the stacking only once they restack a window, and
// take it away when they leave: one started again over a bar that is never raised publishes none.
std::optional<std::vector<xcb_window_t>> managedWindows(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t stacking,
                                                        xcb_get_property_cookie_t clients)
{
    std::optional<std::vector<xcb_window_t>> managed;
    xcb_ewmh_get_windows_reply_t list;
    if (xcb_ewmh_get_client_list_stacking_reply(ewmh, stacking, &list, nullptr)) {
        managed.emplace(list.windows, list.windows + list.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    if (xcb_ewmh_get_client_list_reply(ewmh, clients, &list, nullptr)) {
        if (!managed)
            managed.emplace();
        const QSet<xcb_window_t> stacked(managed->begin(), managed->end());
        for (uint32_t i = 0; i < list.windows_len; ++i)
            if (!stacked.contains(list.windows[i]))
                managed->push_back(list.windows[i]);
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    return managed;
}

struct Stacking {
    std::vector<xcb_window_t> children; // the root window's, bottom to top
    std::optional<std::vector<xcb_window_t>> managed;
    std::optional<uint32_t> currentDesktop;
    // What others than the compositing manager put in the compositing overlay window, bottom to top.
    std::vector<xcb_window_t> overlaid;
};

// The compositing overlay window, where one exists. Asking for it makes one where none does, and
// a new one hides the whole screen until it is given back; so it is asked for only when the
// server's own windows, the roots and the overlay, tell that it exists. The server keeps its
// number for its whole life.
std::optional<xcb_window_t> existingOverlay(XConnection& x)
{
    xcb_connection_t* c = x.get();
    if (!x.hasExtension(&xcb_composite_id) || !x.hasExtension(&xcb_res_id))
        return std::nullopt;
    // The server's own resources are those of client 0.
    XcbReply<xcb_res_query_client_resources_reply_t> server(
        xcb_res_query_client_resources_reply(c, xcb_res_query_client_resources(c, 0), nullptr));
    if (!server)
        return std::nullopt;
    uint32_t windows = 0;
    const xcb_res_type_t* types = xcb_res_query_client_resources_types(server.get());
    for (int i = 0; i < xcb_res_query_client_resources_types_length(server.get()); ++i)
        if (types[i].resource_type == XCB_ATOM_WINDOW)
            windows = types[i].count;
    if (windows <= uint32_t(xcb_setup_roots_length(xcb_get_setup(c))))
        return std::nullopt;
    xcb_discard_reply(c, xcb_composite_query_version(c, XCB_COMPOSITE_MAJOR_VERSION, XCB_COMPOSITE_MINOR_VERSION).sequence);
    XcbReply<xcb_composite_get_overlay_window_reply_t> overlay(
        xcb_composite_get_overlay_window_reply(c, xcb_composite_get_overlay_window(c, x.root()), nullptr));
    xcb_composite_release_overlay_window(c, x.root());
    return overlay ? std::optional(overlay->overlay_win) : std::nullopt;
}

// Windows of one client share the bits above the resource mask.
bool sameClient(xcb_connection_t* c, xcb_window_t a, xcb_window_t b)
{
    const uint32_t clientBits = ~xcb_get_setup(c)->resource_id_mask;
    return (a & clientBits) == (b & clientBits);
}

// The overlay window's children, but for the compositing manager's own: it draws the desktop there.
std::vector<xcb_window_t> overlaidWindows(xcb_connection_t* c, xcb_query_tree_cookie_t treeCookie,
                                          xcb_get_selection_owner_cookie_t compositorCookie)
{
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    XcbReply<xcb_get_selection_owner_reply_t> compositor(xcb_get_selection_owner_reply(c, compositorCookie, nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<xcb_window_t> overlaid;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (!compositor || compositor->owner == XCB_NONE || !sameClient(c, children[i], compositor->owner))
            overlaid.push_back(children[i]);
    return overlaid;
}

// `overlay`: the compositing overlay window where it is known; `compositorSelection`: the
// selection a compositing manager of the screen holds.
std::optional<Stacking> readStacking(XConnection& x, Watches& watches, QHash<quint32, quint32>& frames,
                                     std::optional<xcb_window_t> overlay, xcb_atom_t compositorSelection)
{
    xcb_connection_t* c = x.get();
    xcb_ewmh_connection_t* ewmh = x.ewmh();
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(c, x.root());
    const xcb_get_property_cookie_t checkCookie = xcb_ewmh_get_supporting_wm_check(ewmh, x.root());
    const xcb_get_property_cookie_t listCookie = xcb_ewmh_get_client_list_stacking(ewmh, x.screenNumber());
    const xcb_get_property_cookie_t clientsCookie = xcb_ewmh_get_client_list(ewmh, x.screenNumber());
    const xcb_get_property_cookie_t desktopCookie = xcb_ewmh_get_current_desktop(ewmh, x.screenNumber());
    std::optional<std::pair<xcb_query_tree_cookie_t, xcb_get_selection_owner_cookie_t>> overlayCookies;
    if (overlay) {
        // Gone until asked for again: made anew, it reaches us as a new child of the root.
        watches.add(*overlay, rootEvents);
        overlayCookies.emplace(xcb_query_tree(c, *overlay), xcb_get_selection_owner(c, compositorSelection));
    }

    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    xcb_window_t check = XCB_NONE;
    const bool hasCheck = xcb_ewmh_get_supporting_wm_check_reply(ewmh, checkCookie, &check, nullptr);
    const std::optional<std::vector<xcb_window_t>> listed = managedWindows(ewmh, listCookie, clientsCookie);
    uint32_t desktop = 0;
    const bool hasDesktop = xcb_ewmh_get_current_desktop_reply(ewmh, desktopCookie, &desktop, nullptr);
    Stacking stacking;
    if (overlayCookies)
        stacking.overlaid = overlaidWindows(c, overlayCookies->first, overlayCookies->second);
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    stacking.children.assign(children, children + xcb_query_tree_children_length(tree.get()));
    if (hasCheck && listed) {
        const QSet<xcb_window_t> topLevel(stacking.children.begin(), stacking.children.end());
        stacking.managed = managedStacking(x, check, *listed, topLevel, watches, frames);
    }
    // Workspaces are the window manager's: one that died leaves the properties behind, and
    // the server shows every mapped window.
    if (stacking.managed && hasDesktop)
        stacking.currentDesktop = desktop;
    return stacking;
}

std::optional<QRect> crtcArea(xcb_connection_t* c, xcb_randr_output_t output)
{
    XcbReply<xcb_randr_get_output_info_reply_t> info(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
    if (!info || info->crtc == XCB_NONE)
        return std::nullopt;
    XcbReply<xcb_randr_get_crtc_info_reply_t> crtc(
        xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, info->crtc, XCB_CURRENT_TIME), nullptr));
    if (!crtc || crtc->width == 0 || crtc->height == 0)
        return std::nullopt;
    return QRect(crtc->x, crtc->y, crtc->width, crtc->height);
}

// The primary display in X's pixels: RandR's primary output, else its first lit output (as
// Qt chooses), else the whole root window.
QRect primaryArea(XConnection& x)
{
    xcb_connection_t* c = x.get();
    if (x.hasExtension(&xcb_randr_id)) {
        XcbReply<xcb_randr_get_output_primary_reply_t> primary(
            xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, x.root()), nullptr));
        if (primary && primary->output != XCB_NONE)
            if (const auto area = crtcArea(c, primary->output))
                return *area;
        XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, x.root()), nullptr));
        if (resources) {
            const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
            const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
            for (int i = 0; i < count; ++i)
                if (const auto area = crtcArea(c, outputs[i]))
                    return *area;
        }
    }
    XcbReply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, xcb_get_geometry(c, x.root()), nullptr));
    return root ? QRect(0, 0, root->width, root->height) : QRect();
}

void requestTheRest(XConnection& x, Requests& r, std::optional<xcb_atom_t> opacity, bool askOwner, bool hasXRes)
{
    xcb_connection_t* c = x.get();
    xcb_ewmh_connection_t* ewmh = x.ewmh();
    const xcb_window_t window = r.window;
    r.geometry = xcb_get_geometry(c, r.frame);
    r.type = xcb_ewmh_get_wm_window_type(ewmh, window);
    r.state = xcb_ewmh_get_wm_state(ewmh, window);
    r.desktop = xcb_ewmh_get_wm_desktop(ewmh, window);
    if (opacity) {
        r.opacity = xcb_get_property(c, 0, window, *opacity, XCB_ATOM_CARDINAL, 0, 1);
        if (r.frame != window)
            r.frameOpacity = xcb_get_property(c, 0, r.frame, *opacity, XCB_ATOM_CARDINAL, 0, 1);
    }
    if (!askOwner)
        return;
    r.windowClass = xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
    if (hasXRes) {
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        r.client = xcb_res_query_client_ids(c, 1, &spec);
    } else {
        r.declaredPid = xcb_ewmh_get_wm_pid(ewmh, window);
    }
}

std::vector<xcb_atom_t> atomsReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie, bool isType)
{
    xcb_ewmh_get_atoms_reply_t atoms;
    const bool ok = isType ? xcb_ewmh_get_wm_window_type_reply(ewmh, cookie, &atoms, nullptr)
                           : xcb_ewmh_get_wm_state_reply(ewmh, cookie, &atoms, nullptr);
    if (!ok)
        return {};
    std::vector<xcb_atom_t> result(atoms.atoms, atoms.atoms + atoms.atoms_len);
    xcb_ewmh_get_atoms_reply_wipe(&atoms);
    return result;
}

// From 0, not drawn, to 0xFFFFFFFF, opaque; opaque where nothing is asked.
double opacityReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 1;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) / double(0xFFFFFFFFu);
}

QByteArray propertyBytes(xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t* type = nullptr)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    if (type)
        *type = reply->type;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

std::optional<QString> netWindowName(XConnection& x, const Requests& r)
{
    xcb_ewmh_get_utf8_strings_reply_t utf8;
    if (!xcb_ewmh_get_wm_name_reply(x.ewmh(), r.netName, &utf8, nullptr))
        return std::nullopt;
    const QString name = QString::fromUtf8(utf8.strings, utf8.strings_len);
    xcb_ewmh_get_utf8_strings_reply_wipe(&utf8);
    return name;
}

// The old name, for the windows without a _NET_WM_NAME.
QString legacyWindowName(XConnection& x, xcb_get_property_cookie_t cookie)
{
    xcb_atom_t type = XCB_NONE;
    const QByteArray bytes = propertyBytes(x.get(), cookie, &type);
    if (type == x.ewmh()->UTF8_STRING)
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

// WM_CLASS holds the instance and then the class, each ended by a NUL.
QString windowClass(xcb_connection_t* c, const Requests& r)
{
    const QList<QByteArray> parts = propertyBytes(c, *r.windowClass).split('\0');
    return parts.size() >= 2 && !parts[1].isEmpty() ? QString::fromLatin1(parts[1]) : QString();
}

std::optional<qint64> ownerPid(XConnection& x, const Requests& r)
{
    std::optional<qint64> fromServer;
    if (r.client) {
        XcbReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(x.get(), *r.client, nullptr));
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                    && xcb_res_client_id_value_value_length(it.data) >= 1)
                    fromServer = *xcb_res_client_id_value_value(it.data);
            }
        }
    }
    // The server knows a local client's process; a pid the client declares itself is taken only
    // where the server cannot tell (a remote client's pid would name another machine's process).
    if (r.client)
        return fromServer;
    uint32_t declared = 0;
    const bool hasDeclared = xcb_ewmh_get_wm_pid_reply(x.ewmh(), *r.declaredPid, &declared, nullptr);
    return hasDeclared && declared > 0 ? std::optional<qint64>(declared) : std::nullopt;
}

QString processName(qint64 pid)
{
    QFile comm(QString("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

X11WindowList::Owner readOwner(XConnection& x, const Requests& r)
{
    const QString className = windowClass(x.get(), r);
    const std::optional<qint64> pid = ownerPid(x, r);
    return {pid, !className.isEmpty() ? className : pid ? processName(*pid) : QString()};
}

bool contains(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

int layerOf(xcb_ewmh_connection_t* ewmh, bool overrideRedirect, const std::vector<xcb_atom_t>& types,
            const std::vector<xcb_atom_t>& states)
{
    const xcb_atom_t popUps[] = {ewmh->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh->_NET_WM_WINDOW_TYPE_POPUP_MENU,
                                 ewmh->_NET_WM_WINDOW_TYPE_TOOLTIP,       ewmh->_NET_WM_WINDOW_TYPE_NOTIFICATION,
                                 ewmh->_NET_WM_WINDOW_TYPE_COMBO,         ewmh->_NET_WM_WINDOW_TYPE_DND};
    if (overrideRedirect || std::any_of(std::begin(popUps), std::end(popUps), [&](xcb_atom_t t) { return contains(types, t); }))
        return WindowList::popUpLayer;
    if (contains(types, ewmh->_NET_WM_WINDOW_TYPE_DOCK))
        return WindowList::dockLayer;
    if (contains(states, ewmh->_NET_WM_STATE_ABOVE))
        return WindowList::floatingLayer;
    return WindowList::normalLayer;
}

// Every property a reading takes, of the root window, of a listed one or of its frame: a change
// to another leaves the list as it was.
bool isRead(XConnection& x, xcb_atom_t opacity, xcb_atom_t property)
{
    if (property == opacity)
        return true;
    const xcb_ewmh_connection_t* ewmh = x.ewmh();
    const xcb_atom_t read[] = {ewmh->_NET_CLIENT_LIST_STACKING, ewmh->_NET_CLIENT_LIST,
                               ewmh->_NET_CURRENT_DESKTOP,       ewmh->_NET_SUPPORTING_WM_CHECK,
                               ewmh->_NET_WM_WINDOW_TYPE,        ewmh->_NET_WM_STATE,
                               ewmh->_NET_WM_DESKTOP,            ewmh->_NET_WM_NAME,
                               ewmh->_NET_WM_PID,                XCB_ATOM_WM_NAME,
                               XCB_ATOM_WM_CLASS};
    return std::find(std::begin(read), std::end(read), property) != std::end(read);
}

} // namespace

X11WindowList::X11WindowList(QByteArray displayName) : x_(std::move(displayName), XConnection::Events::kept) {}

std::optional<std::vector<WindowList::Window>> X11WindowList::windows() const
{
    // Its socket is closed when the connection is opened again.
    if (x_.get() && xcb_connection_has_error(x_.get()))
        notifier_.reset();
    xcb_connection_t* c = x_.connect();
    if (!c) {
        kept_.reset();
        return std::nullopt;
    }
    if (x_.openings() != watchedOpening_) {
        // Nothing is selected on a new connection yet, and what was known may be another server's.
        notifier_ = x_.watchRoot(rootEvents, [this] { takeEvents(); });
        watchedOpening_ = x_.openings();
        opacity_ = internAtom(c, "_NET_WM_WINDOW_OPACITY");
        compositorSelection_ = internAtom(c, "_NET_WM_CM_S" + QByteArray::number(x_.screenNumber()));
        overlay_.reset();
        overlaySought_ = true;
        kept_.reset();
        primary_.reset();
        owners_.clear();
        opacities_.clear();
        watched_.clear();
        frames_.clear();
    }
    // X sends every event that came before a request ahead of its reply. Not needed when the
    // list is read anyway: events from before the reading only make the next call read again.
    if (kept_)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    takeEvents();
    if (changed_ || !kept_) {
        changed_ = false;
        if (!overlay_ && std::exchange(overlaySought_, false))
            overlay_ = existingOverlay(x_);
        kept_ = read();
    }
    return kept_;
}

void X11WindowList::takeEvents() const
{
    xcb_connection_t* c = x_.get();
    const xcb_query_extension_reply_t* randr = x_.hasExtension(&xcb_randr_id) ? xcb_get_extension_data(c, &xcb_randr_id)
                                                                              : nullptr;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const xcb_atom_t property = reinterpret_cast<xcb_property_notify_event_t*>(event)->atom;
            // Seldom changed: every opacity is asked again.
            if (property == opacity_)
                opacities_.clear();
            changed_ = changed_ || isRead(x_, opacity_, property);
        } else {
            // Anything else, an error included, may change what is listed.
            changed_ = true;
            if (type == XCB_DESTROY_NOTIFY)
                watched_.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            // The overlay window is made as a child of the root that the root's tree never lists.
            if (type == XCB_CREATE_NOTIFY && !overlay_
                && reinterpret_cast<xcb_create_notify_event_t*>(event)->parent == x_.root())
                overlaySought_ = true;
            // Where a window moved in the tree, the windows above it are walked again.
            if (type == XCB_REPARENT_NOTIFY) {
                watched_.clear();
                frames_.clear();
                opacities_.clear();
            }
            const bool rootResized = type == XCB_CONFIGURE_NOTIFY
                && reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == x_.root();
            const bool outputsChanged = randr && (type == randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY
                                                  || type == randr->first_event + XCB_RANDR_NOTIFY);
            if (rootResized || outputsChanged)
                primary_.reset();
        }
        std::free(event);
    }
}

std::optional<std::vector<WindowList::Window>> X11WindowList::read() const
{
    xcb_connection_t* c = x_.get();
    xcb_ewmh_connection_t* ewmh = x_.ewmh();
    Watches watches(c, watched_);
    const auto stacking = readStacking(x_, watches, frames_, overlay_, compositorSelection_);
    if (!stacking)
        return std::nullopt;
    const auto& managed = stacking->managed;

    // Bottom to top, as the server stacks the root's children: what it draws of a window the
    // window manager keeps is the frame around it, which stands for the windows it holds; any
    // other child stands for itself.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> stack; // a window and the child that holds it
    QSet<xcb_window_t> held;
    if (managed) {
        QHash<xcb_window_t, std::vector<xcb_window_t>> byFrame;
        for (xcb_window_t window : *managed)
            if (const auto frame = frames_.constFind(window); frame != frames_.constEnd()) {
                byFrame[*frame].push_back(window);
                held.insert(window);
            }
        for (xcb_window_t child : stacking->children) {
            const auto windows = byFrame.constFind(child);
            if (windows == byFrame.constEnd())
                stack.emplace_back(child, child);
            else
                for (xcb_window_t window : *windows)
                    stack.emplace_back(window, child);
        }
    } else {
        for (xcb_window_t child : stacking->children)
            stack.emplace_back(child, child);
    }
    // The overlay window stands in front of all the root's other children, and from the root's
    // origin: what is drawn in it covers them as a pop-up does.
    const QSet<xcb_window_t> overlaid(stacking->overlaid.begin(), stacking->overlaid.end());
    for (xcb_window_t window : stacking->overlaid)
        stack.emplace_back(window, window);

    // The attributes first: they decide what else to ask. Input-only windows draw nothing, and
    // of the root's children that the window manager does not keep, only those it does not
    // manage at all (pop-ups) and those drawn now are windows of their own.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    attributeCookies.reserve(stack.size());
    for (const auto& [window, frame] : stack)
        attributeCookies.push_back(xcb_get_window_attributes(c, window));
    const bool hasXRes = x_.hasExtension(&xcb_res_id);
    std::vector<Requests> pending;
    pending.reserve(stack.size());
    for (std::size_t i = 0; i < stack.size(); ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributeCookies[i], nullptr));
        const bool gone = !attributes;
        if (gone || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        if (managed && !held.contains(stack[i].first) && !attributes->override_redirect
            && attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Requests& r = pending.emplace_back();
        r.window = stack[i].first;
        r.frame = stack[i].second;
        r.attributes = std::move(attributes);
    }
    if (!primary_)
        primary_ = primaryArea(x_);
    const QRect primary = *primary_;
    // xcb finds a reply by walking past every one not yet taken, so replies are taken in the
    // order they were asked for: the names first, as they decide what else to ask. Each window,
    // and the frame around it, is watched before its properties are asked for: the root tells
    // only of its children's structure.
    for (Requests& r : pending) {
        watches.add(r.window);
        watches.add(r.frame);
        r.netName = xcb_ewmh_get_wm_name(ewmh, r.window);
    }
    for (Requests& r : pending) {
        const bool ownerKnown = r.attributes->map_state == XCB_MAP_STATE_VIEWABLE && owners_.contains(r.window);
        const bool opacityKnown = opacities_.contains(r.window);
        requestTheRest(x_, r, opacityKnown ? std::nullopt : std::optional(opacity_), !ownerKnown, hasXRes);
    }
    // The old name is asked for only where the new one is missing, which is seldom.
    std::vector<std::optional<QString>> netNames;
    std::vector<std::optional<xcb_get_property_cookie_t>> legacyNames;
    netNames.reserve(pending.size());
    legacyNames.reserve(pending.size());
    for (const Requests& r : pending) {
        netNames.push_back(netWindowName(x_, r));
        legacyNames.push_back(netNames.back() ? std::nullopt
                                              : std::optional(xcb_get_property(c, 0, r.window, XCB_ATOM_WM_NAME,
                                                                               XCB_GET_PROPERTY_TYPE_ANY, 0, 1024)));
    }

    // A mapped window keeps its owner; one unmapped or gone is asked again when next seen.
    QHash<quint32, Owner> owners;
    QHash<quint32, double> opacities;
    std::vector<Window> windows;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Requests& r = pending[i];
        const auto& attributes = r.attributes;
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, r.geometry, nullptr));
        const auto types = atomsReply(ewmh, r.type, true);
        const auto states = atomsReply(ewmh, r.state, false);
        uint32_t desktop = 0;
        const bool hasDesktop = xcb_ewmh_get_wm_desktop_reply(ewmh, r.desktop, &desktop, nullptr);
        double opacity = r.opacity ? opacityReply(c, *r.opacity) : opacities_.value(r.window, 1);
        if (r.frameOpacity)
            opacity = std::min(opacity, opacityReply(c, *r.frameOpacity));
        opacities.insert(r.window, opacity);
        const QString name = netNames[i] ? *netNames[i] : legacyWindowName(x_, *legacyNames[i]);
        const Owner owner = r.windowClass ? readOwner(x_, r) : owners_.value(r.window);
        if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            owners.insert(r.window, owner);

        if (contains(types, ewmh->_NET_WM_WINDOW_TYPE_DESKTOP))
            continue;

        Window window;
        window.number = r.window;
        window.ownerPid = owner.pid;
        window.ownerName = owner.name;
        window.name = name;
        window.layer = overlaid.contains(r.window) ? popUpLayer
                                                    : layerOf(ewmh, attributes->override_redirect, types, states);
        if (geometry) {
            // The root's child stands where its geometry says, its border around it.
            const int width = geometry->width + 2 * geometry->border_width;
            const int height = geometry->height + 2 * geometry->border_width;
            const int lowerEdge = geometry->y + height; // y grows downwards in X
            window.bounds = Rect{double(geometry->x - primary.x()), double(primary.y() + primary.height() - lowerEdge),
                                 double(width), double(height)};
        }
        const auto current = stacking->currentDesktop;
        const bool onCurrentDesktop = !hasDesktop || !current || desktop == allDesktops || desktop == *current;
        // Hidden is the window manager's word too; without one it is only what a window wished.
        const bool hidden = managed && contains(states, ewmh->_NET_WM_STATE_HIDDEN);
        window.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && onCurrentDesktop;
        window.isFullScreen = managed && contains(states, ewmh->_NET_WM_STATE_FULLSCREEN);
        window.opacity = opacity;
        windows.push_back(std::move(window));
    }

    watches.settle();
    owners_ = std::move(owners);
    opacities_ = std::move(opacities);
    std::reverse(windows.begin(), windows.end());
    // The server's stacking is the truth, also where a window manager puts a full-screen window in
    // front of keep-above ones; without one, windows are listed as one would stack them.
    if (!managed)
        std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.layer > b.layer; });
    return windows;
}

} // namespace platform::native
