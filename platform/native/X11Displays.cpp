#include "platform/native/X11Displays.h"

#include "platform/native/GlobalPoints.h"
#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <cstdlib>
#include <xcb/randr.h>

namespace platform::native {

namespace {

// Output names (as Qt names its screens) to RandR output ids.
QHash<QString, quint32> outputIds(XConnection& x)
{
    QHash<QString, quint32> ids;
    xcb_connection_t* c = x.get();
    if (!c || !x.hasExtension(&xcb_randr_id))
        return ids;
    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, x.root()), nullptr));
    if (!resources)
        return ids;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        if (!info)
            continue;
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        ids.insert(QString::fromUtf8(name, xcb_randr_get_output_info_name_length(info.get())), outputs[i]);
    }
    return ids;
}

// The current desktop's work area, in X's pixels.
std::optional<QRect> workArea(XConnection& x)
{
    xcb_ewmh_connection_t* ewmh = x.ewmh();
    uint32_t desktop = 0;
    if (!xcb_ewmh_get_current_desktop_reply(ewmh, xcb_ewmh_get_current_desktop(ewmh, x.screenNumber()), &desktop, nullptr))
        desktop = 0;
    xcb_ewmh_get_workarea_reply_t areas;
    if (!xcb_ewmh_get_workarea_reply(ewmh, xcb_ewmh_get_workarea(ewmh, x.screenNumber()), &areas, nullptr))
        return std::nullopt;
    std::optional<QRect> area;
    if (desktop < areas.workarea_len) {
        const xcb_ewmh_geometry_t& g = areas.workarea[desktop];
        area = QRect(int(g.x), int(g.y), int(g.width), int(g.height));
    }
    xcb_ewmh_get_workarea_reply_wipe(&areas);
    return area;
}

} // namespace

X11Displays::X11Displays(std::shared_ptr<XConnection> x) : x_(std::move(x))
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
    if (screens.removeOne(primary))
        screens.prepend(primary);
    if (screens.isEmpty())
        return {};

    QHash<QString, quint32> ids;
    std::optional<QRect> area;
    if (x_->connect()) {
        ids = outputIds(*x_);
        area = workArea(*x_);
    }
    const QRectF primaryGeometry = primary->geometry();
    std::vector<Display> result;
    for (const QScreen* screen : screens) {
        Display display;
        if (const auto id = ids.find(screen->name()); id != ids.end())
            display.number = *id;
        display.frame = GlobalPoints::fromQt(screen->geometry(), primaryGeometry);
        const QRect visible = area ? screen->geometry() & *area : screen->geometry();
        display.visibleFrame = GlobalPoints::fromQt(visible.isEmpty() ? screen->geometry() : visible, primaryGeometry);
        display.scale = screen->devicePixelRatio();
        result.push_back(display);
    }
    return result;
}

std::optional<Display> X11Displays::mainDisplay() const
{
    const auto all = displays();
    return all.empty() ? std::nullopt : std::optional<Display>(all.front());
}

Point X11Displays::pointerLocation() const
{
    return GlobalPoints::fromQt(QPointF(QCursor::pos()));
}

} // namespace platform::native
