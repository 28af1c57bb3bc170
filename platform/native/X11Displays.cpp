/*
 * Joins two sources into the list of displays: Qt gives the screens, their geometry and scale, and
 * a separate X connection gives the RandR output ids and the work area. displays() goes through
 * server(), which opens the connection, drains the events that have arrived and reads again only
 * if kept_ was dropped. takeEvents() drops kept_ but signals nothing; changed() is emitted from
 * Qt's own screen signals. The pointer is asked on the same connection, without the kept readings.
 */
#include "platform/native/X11Displays.h"

#include "platform/native/GlobalPoints.h"
#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/randr.h>

namespace platform::native {

namespace {

// Output names (as Qt names its screens) to RandR output ids, from the screen's resources.
QHash<QString, quint32> outputIds(xcb_connection_t* c, xcb_randr_get_screen_resources_current_cookie_t cookie)
{
    QHash<QString, quint32> ids;
    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, cookie, nullptr));
    if (!resources)
        return ids;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_get_output_info_cookie_t> infos;
    infos.reserve(count);
    // All requests go out before the first reply is awaited, so three outputs cost one round trip
    // and not three.
    for (int i = 0; i < count; ++i)
        infos.push_back(xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp));
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(c, infos[i], nullptr));
        if (!info)
            continue;
        // The name in the reply has no terminating zero, so its length must be passed along.
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        ids.insert(QString::fromUtf8(name, xcb_randr_get_output_info_name_length(info.get())), outputs[i]);
    }
    return ids;
}

// The current desktop's work area, in X's pixels.
std::optional<QRect> workArea(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t desktopCookie,
                              xcb_get_property_cookie_t areasCookie)
{
    uint32_t desktop = 0;
    // A window manager that does not name a current desktop is taken to be on the first one.
    if (!xcb_ewmh_get_current_desktop_reply(ewmh, desktopCookie, &desktop, nullptr))
        desktop = 0;
    xcb_ewmh_get_workarea_reply_t areas;
    if (!xcb_ewmh_get_workarea_reply(ewmh, areasCookie, &areas, nullptr))
        return std::nullopt;
    std::optional<QRect> area;
    // With four areas, desktop 2 takes the third; a desktop past the end of the list yields no
    // area, and displays() then uses the full geometry.
    if (desktop < areas.workarea_len) {
        const xcb_ewmh_geometry_t& g = areas.workarea[desktop];
        area = QRect(int(g.x), int(g.y), int(g.width), int(g.height));
    }
    // The areas point into the reply that this frees, so the rectangle is copied out before.
    xcb_ewmh_get_workarea_reply_wipe(&areas);
    return area;
}

} // namespace

X11Displays::ServerReadings X11Displays::readServer(XConnection& x)
{
    xcb_connection_t* c = x.get();
    xcb_ewmh_connection_t* ewmh = x.ewmh();
    std::optional<xcb_randr_get_screen_resources_current_cookie_t> resources;
    if (x.hasExtension(&xcb_randr_id))
        resources = xcb_randr_get_screen_resources_current(c, x.root());
    const xcb_get_property_cookie_t desktop = xcb_ewmh_get_current_desktop(ewmh, x.screenNumber());
    const xcb_get_property_cookie_t areas = xcb_ewmh_get_workarea(ewmh, x.screenNumber());
    ServerReadings readings;
    readings.root = x.root();
    // Set whenever RandR is there, even if its reply failed and the map is empty: displays() takes
    // an unset value to mean a server without RandR and would collapse all screens into one.
    if (resources)
        readings.outputIds = outputIds(c, *resources);
    readings.workArea = workArea(ewmh, desktop, areas);
    return readings;
}

X11Displays::X11Displays(QByteArray displayName) : x_(std::move(displayName), XConnection::Events::kept)
{
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        Q_EMIT changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &Displays::changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &Displays::changed);
}

void X11Displays::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &Displays::changed);
    connect(screen, &QScreen::availableGeometryChanged, this, &Displays::changed);
}

std::vector<Display> X11Displays::displays() const
{
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because mainDisplay() returns the front of this list.
    if (screens.removeOne(primary))
        screens.prepend(primary);
    if (screens.isEmpty())
        return {};

    // When no server answers, root stays XCB_NONE and both optionals are unset, so the screens
    // below are still listed, without numbers and with their whole geometry visible.
    const ServerReadings& readings = server();
    const std::optional<QRect>& area = readings.workArea;
    const QRectF primaryGeometry = primary->geometry();
    const auto describe = [&](const QRect& geometry, std::optional<quint32> number, double scale) {
        Display display;
        display.number = number;
        display.frame = GlobalPoints::fromQt(geometry, primaryGeometry);
        // A screen of 1920x1080 at 0,0 with a work area of 1920x1050 at 0,30 shows the latter. A
        // screen that lies wholly outside the work area would get an empty rectangle, so it keeps
        // its full geometry.
        const QRect visible = area ? geometry & *area : geometry;
        display.visibleFrame = GlobalPoints::fromQt(visible.isEmpty() ? geometry : visible, primaryGeometry);
        display.scale = scale;
        return display;
    };
    // A server that answers without RandR.
    if (!readings.outputIds && readings.root != XCB_NONE)
        return {describe(primary->virtualGeometry(), readings.root, primary->devicePixelRatio())};
    std::vector<Display> result;
    for (const QScreen* screen : screens) {
        std::optional<quint32> number;
        if (readings.outputIds)
            if (const auto id = readings.outputIds->find(screen->name()); id != readings.outputIds->end())
                number = *id;
        result.push_back(describe(screen->geometry(), number, screen->devicePixelRatio()));
    }
    return result;
}

xcb_connection_t* X11Displays::openConnection() const
{
    // Its socket is closed when the connection is opened again.
    if (x_.get() && xcb_connection_has_error(x_.get()))
        notifier_.reset();
    // Readings from a lost connection are dropped, so that they cannot pass for current once a
    // server answers again.
    if (!x_.connect()) {
        kept_.reset();
        return nullptr;
    }
    // The count of openings tells a reopened connection from the one already watched, which the
    // pointer alone could not do reliably.
    if (x_.openings() != watchedOpening_) {
        // Nothing is selected on a new connection yet, and what was known may be another server's.
        notifier_ = x_.watchRoot(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY, [this] { takeEvents(); });
        watchedOpening_ = x_.openings();
        kept_.reset();
    }
    return x_.get();
}

const X11Displays::ServerReadings& X11Displays::server() const
{
    static const ServerReadings none;
    if (!openConnection())
        return none;
    // Events come before the look at kept_, or a change that has already arrived would be answered
    // with the old readings. The returned reference points into kept_ and lasts only until that is
    // reset.
    takeEvents();
    if (!kept_)
        kept_ = readServer(x_);
    return *kept_;
}

void X11Displays::takeEvents() const
{
    xcb_connection_t* c = x_.get();
    const xcb_query_extension_reply_t* randr = x_.hasExtension(&xcb_randr_id) ? xcb_get_extension_data(c, &xcb_randr_id)
                                                                              : nullptr;
    const xcb_ewmh_connection_t* ewmh = x_.ewmh();
    // Waiting for a reply can move events from the socket into xcb's queue, where the notifier
    // does not see them; polling here finds those too.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // The top bit marks an event sent by another client: 156 & 0x7f gives 28, a property
        // notification.
        const uint8_t type = event->response_type & 0x7f;
        bool changes = false;
        if (type == XCB_PROPERTY_NOTIFY) {
            // Other root properties change often, so only these two cost a new reading.
            const xcb_atom_t atom = reinterpret_cast<xcb_property_notify_event_t*>(event)->atom;
            changes = atom == ewmh->_NET_WORKAREA || atom == ewmh->_NET_CURRENT_DESKTOP;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            changes = reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == x_.root();
        } else if (randr) {
            // The server assigns the extension's first event number at run time: with 89, the two
            // types are 89 and 90.
            changes = type == randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY
                || type == randr->first_event + XCB_RANDR_NOTIFY;
        }
        if (changes)
            kept_.reset();
        std::free(event);
    }
}

std::optional<Display> X11Displays::mainDisplay() const
{
    const auto all = displays();
    return all.empty() ? std::nullopt : std::optional<Display>(all.front());
}

Point X11Displays::pointerLocation() const
{
    // Asked at every sampling step. On this connection the answer does not wait on Qt's event
    // thread; where Qt scales a screen, its own mapping of the server's pixels is taken.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Only at a ratio of 1 on every screen are the server's pixels the same as Qt's coordinates,
    // so a single scaled screen sends all queries to QCursor.
    const bool unscaled =
        std::all_of(screens.begin(), screens.end(), [](const QScreen* screen) { return screen->devicePixelRatio() == 1; });
    if (xcb_connection_t* c = unscaled ? openConnection() : nullptr) {
        XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, x_.root()), nullptr));
        if (pointer)
            return GlobalPoints::fromQt(QPointF(pointer->root_x, pointer->root_y));
    }
    return GlobalPoints::fromQt(QPointF(QCursor::pos()));
}

} // namespace platform::native
