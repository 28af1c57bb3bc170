#include "platform/native/X11Panel.h"

#include "platform/VirtualDesktops.h"
#include "platform/WindowList.h"
#include "platform/native/CompositorWatch.h"
#include "platform/native/GlobalPoints.h"
#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <QBitmap>
#include <QImage>
#include <QLayout>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <xcb/shape.h>

namespace platform::native {

namespace {

QRect pixels(const Rect& rect)
{
    return QRectF(rect.x, rect.y, rect.width, rect.height).toAlignedRect();
}

void sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Tells when Qt hears that the window is exposed, as it does once the server has mapped it.
class ExposureFilter final : public QObject {
public:
    ExposureFilter(QObject* parent, std::function<void()> exposed) : QObject(parent), exposed_(std::move(exposed)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            exposed_();
        return false;
    }

private:
    std::function<void()> exposed_;
};

struct OnServer {
    bool mapped = false; // drawn or not
    bool iconic = false; // as a window manager keeps a minimized window
    // A window manager gave it frame extents since it was last shown: one answered it after its
    // mapping was asked for.
    bool hasFrameExtents = false;
};

std::optional<OnServer> onServer(XConnection& x, xcb_window_t window)
{
    constexpr uint32_t iconicState = 3;
    xcb_connection_t* c = x.connect();
    if (!c)
        return std::nullopt;
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const auto stateCookie = xcb_get_property(c, 0, window, wmState, wmState, 0, 1);
    const auto extentsCookie =
        xcb_get_property(c, 0, window, x.ewmh()->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, stateCookie, nullptr));
    XcbReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(c, extentsCookie, nullptr));
    if (!attributes)
        return std::nullopt;
    const bool iconic = state && state->format == 32 && xcb_get_property_value_length(state.get()) == 4
        && *static_cast<const uint32_t*>(xcb_get_property_value(state.get())) == iconicState;
    return OnServer{attributes->map_state != XCB_MAP_STATE_UNMAPPED, iconic, extents && extents->format == 32};
}

// Never mapped since it was last shown: its mapping waits for the window manager.
bool awaitsMapping(const std::optional<OnServer>& on, bool mappedSinceShown)
{
    return on && !on->iconic && !on->mapped && !mappedSinceShown;
}

// Minimized, or withdrawn by anyone but us; or never mapped although a window manager answered it
// since: its map request went to a manager that left, or to a new one before it took up the
// windows there, and no one will map it.
bool away(const std::optional<OnServer>& on, bool mappedSinceShown)
{
    return on && (on->iconic || (!on->mapped && (mappedSinceShown || on->hasFrameExtents)));
}

struct Listed {
    Rect frame;
    QRegion uncovered;
};

// Under a quarter of its opacity, no text, not even white on black, stands at 3:1 contrast to its
// fill over any backdrop, the least at which text is read: the window is as good as not drawn.
constexpr double minimumSeenOpacity = 0.25;

// Where the list has the window numbered `self` on screen, and what of it the windows in front
// leave uncovered; pop-ups count as covering only when `popUpsCover`. Nothing of it is uncovered
// where the compositing manager draws it (nearly) transparent; windows in front cover it whatever
// their opacity.
std::optional<Listed> listedAmong(const std::vector<WindowList::Window>& windows, quint32 self, bool popUpsCover,
                                  CompositorWatch& compositor)
{
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](const WindowList::Window& window) { return window.number == self; });
    if (found == windows.end() || !found->isOnScreen || !found->bounds)
        return std::nullopt;
    // Without a compositing manager, the wish for less opacity changes nothing that is drawn.
    if (found->opacity < minimumSeenOpacity && compositor.runs())
        return Listed{*found->bounds, QRegion()};
    QRegion uncovered(pixels(*found->bounds));
    for (auto above = windows.begin(); above != found; ++above)
        if (above->isOnScreen && above->bounds && (popUpsCover || above->layer < WindowList::popUpLayer))
            uncovered -= pixels(*above->bounds);
    return Listed{*found->bounds, uncovered};
}

} // namespace

X11Panel::X11Panel(std::shared_ptr<XConnection> x, std::shared_ptr<CompositorWatch> compositor,
                   const WindowList& windows, const VirtualDesktops& desktops)
    : x_(std::move(x)), compositor_(std::move(compositor)), windows_(windows), desktops_(desktops),
      // Kept above by our own request, so that it may also not be: Qt would ask for it at every mapping.
      window_(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                                     | Qt::NoDropShadowWindowHint))
{
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The X window exists from here on, so its hints can be set before it is first mapped.
    window_->winId();
    refuseFocus();
    // Qt hears where the window really is from the server, whoever moved it.
    for (const auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        QObject::connect(window_->windowHandle(), changed, window_.get(), [this] { reportMove(); });
    window_->windowHandle()->installEventFilter(new ExposureFilter(window_.get(), [this] { mappedSinceShown_ = true; }));
    QObject::connect(compositor_.get(), &CompositorWatch::changed, window_.get(), [this] {
        if (isVisible())
            fitShape(true);
    });
}

X11Panel::~X11Panel() = default;

quint32 X11Panel::windowNumber() const
{
    return quint32(window_->winId());
}

void X11Panel::setContent(QWidget* content)
{
    QLayout* layout = window_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (content)
        layout->addWidget(content);
}

void X11Panel::setFullScreenStacking(FullScreenStacking stacking)
{
    const FullScreenStacking old = std::exchange(fullScreenStacking_, stacking);
    const bool unmanaged = stacking == FullScreenStacking::inFrontOfAll;
    if (old == stacking)
        return;
    if (unmanaged != (old == FullScreenStacking::inFrontOfAll)) {
        // Mapped anew, into or out of the window manager's hands.
        const bool shown = isVisible() || releaseAttempts_ > 0;
        releaseAttempts_ = 0;
        if (isVisible())
            window_->hide();
        setUnmanaged(unmanaged);
        if (shown)
            showOnceReleased();
        return;
    }
    // A mapped window asks the window manager; its own property is the manager's now.
    if (isVisible())
        requestKeptAbove(stacking == FullScreenStacking::inFront);
}

// The window manager lets a window it framed go in its own time, and would hide it again were it
// shown before that: it is shown once it stands on the root again, or when the manager is slow.
void X11Panel::showOnceReleased()
{
    constexpr int attempts = 100;
    constexpr int intervalMs = 20;
    xcb_connection_t* c = x_->connect();
    XcbReply<xcb_query_tree_reply_t> tree(
        c ? xcb_query_tree_reply(c, xcb_query_tree(c, windowNumber()), nullptr) : nullptr);
    if (!tree || tree->parent == x_->root() || ++releaseAttempts_ > attempts) {
        orderFront();
        return;
    }
    QTimer::singleShot(intervalMs, window_.get(), [this] {
        if (releaseAttempts_ > 0)
            showOnceReleased();
    });
}

void X11Panel::setOnAllWorkspaces(bool all)
{
    onAllWorkspaces_ = all;
    if (!isVisible())
        return;
    // A mapped window asks the window manager; its own property is the manager's now.
    requestDesktop(all ? VirtualDesktops::allDesktops : desktops_.currentDesktop().value_or(0));
}

Rect X11Panel::frame() const
{
    return GlobalPoints::fromQt(QRectF(window_->geometry()));
}

void X11Panel::setFrame(const Rect& frame)
{
    window_->setGeometry(GlobalPoints::toQt(frame).toAlignedRect());
    if (window_->isVisible())
        fitShape(false);
}

// Asked of the server: Qt keeps the geometry it asked for until the window manager says
// otherwise, and one that turns a request down need not say so.
Rect X11Panel::mappedFrame() const
{
    xcb_connection_t* c = isVisible() && window_->devicePixelRatioF() == 1 ? x_->connect() : nullptr;
    if (!c)
        return frame();
    const xcb_window_t window = windowNumber();
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto positionCookie = xcb_translate_coordinates(c, window, x_->root(), 0, 0);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c, positionCookie, nullptr));
    // Until the window manager has shown it, it is nowhere yet but where it was asked to be.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !position)
        return frame();
    return GlobalPoints::fromQt(QRectF(position->dst_x, position->dst_y, geometry->width, geometry->height));
}

void X11Panel::orderFront()
{
    releaseAttempts_ = 0;
    if (!window_->isVisible()) {
        setStateBeforeMapping();
        forgetMinimized();
        mappedSinceShown_ = false;
        window_->show();
        fitShape(true);
    } else if (const auto on = onServer(*x_, windowNumber()); on && on->iconic && !on->mapped) {
        // Mapped again, as a window leaves the iconic state; Qt hears of it from the window manager.
        xcb_connection_t* c = x_->get();
        xcb_map_window(c, windowNumber());
        sync(c);
    } else if (away(on, mappedSinceShown_)) {
        // Mapping a window that is mapped already asks the window manager nothing (one that took it
        // over iconic keeps it mapped), and one withdrawn by another program has lost its states:
        // it is withdrawn by us too, and shown anew once the manager let it go.
        window_->hide();
        showOnceReleased();
        return;
    }
    window_->raise();
}

// Qt keeps the minimized state the window manager gave the window after it is withdrawn, and at
// the next mapping would ask to be minimized again (_NET_WM_STATE_HIDDEN). Dropping it maps the
// window at once, so it comes after the states asked before mapping.
void X11Panel::forgetMinimized()
{
    if (window_->isMinimized())
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}

void X11Panel::orderOut()
{
    releaseAttempts_ = 0;
    giveBackKeyboardFocus();
    window_->hide();
}

// The focus, unlike a grab of the keyboard, leaves a screen locker free to take the keyboard, and
// no window manager hands it to a panel that refuses it: the panel sets it on itself.
void X11Panel::takeKeyboardFocus()
{
    xcb_connection_t* c = isVisible() ? x_->connect() : nullptr;
    if (!c)
        return;
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == windowNumber())
        return;
    // Not when mapped anew into or out of the window manager's hands: the first owner is kept.
    if (!focusTakenFrom_)
        focusTakenFrom_ = focus->focus;
    // Refused where the window is not viewable (yet, or any more).
    std::free(xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, windowNumber(), XCB_CURRENT_TIME)));
}

// Only where the keys still come here: a click elsewhere may have given them to another window.
void X11Panel::giveBackKeyboardFocus()
{
    const std::optional<quint32> previous = std::exchange(focusTakenFrom_, std::nullopt);
    xcb_connection_t* c = previous ? x_->connect() : nullptr;
    if (!c)
        return;
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus != windowNumber())
        return;
    // Refused where the window it came from has gone since: the keys then follow the pointer once
    // the panel is unmapped, as the focus it took says.
    std::free(xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, *previous, XCB_CURRENT_TIME)));
}

void X11Panel::setIgnoresMouseEvents(bool ignores)
{
    ignoresMouseEvents_ = ignores;
    applyInputShape();
}

bool X11Panel::isVisible() const
{
    return window_->isVisible();
}

// Asked of the server: Qt misses a window manager that minimizes the window again at once, and
// knows nothing of another program that unmaps it.
bool X11Panel::isMinimized() const
{
    if (!isVisible())
        return false;
    const auto on = onServer(*x_, windowNumber());
    if (awaitsMapping(on, mappedSinceShown_)) {
        // A window manager answers in its turn, after the map request the server sent it before:
        // one that answers and still has not mapped the panel never got that request. A stopped
        // one does not answer.
        xcb_ewmh_request_frame_extents(x_->ewmh(), x_->screenNumber(), windowNumber());
        xcb_flush(x_->get());
    }
    return away(on, mappedSinceShown_);
}

bool X11Panel::isOnActiveWorkspace() const
{
    const auto own = desktops_.desktopOf(windowNumber());
    const auto current = desktops_.currentDesktop();
    // Without a window manager that keeps desktops there is only the one.
    if (!own || !current)
        return true;
    return *own == VirtualDesktops::allDesktops || *own == *current;
}

bool X11Panel::isUncovered() const
{
    if (!isVisible())
        return false;
    const auto windows = windows_.windows();
    return windows && uncoveredFrameAmong(*windows);
}

std::optional<Rect> X11Panel::uncoveredFrameAmong(const std::vector<WindowList::Window>& windows) const
{
    const auto listed = isVisible() ? listedAmong(windows, windowNumber(), true, *compositor_) : std::nullopt;
    return listed && !listed->uncovered.isEmpty() ? std::optional(listed->frame) : std::nullopt;
}

bool X11Panel::isCoveredAmong(const std::vector<WindowList::Window>& windows) const
{
    const auto listed = isVisible() ? listedAmong(windows, windowNumber(), false, *compositor_) : std::nullopt;
    return listed && listed->uncovered.isEmpty();
}

void X11Panel::reportMove()
{
    if (std::exchange(movePending_, true))
        return;
    // A move and a resize that come together are told once.
    QMetaObject::invokeMethod(window_.get(), [this] {
        movePending_ = false;
        if (isVisible() && onMoved)
            onMoved();
    }, Qt::QueuedConnection);
}

void X11Panel::setStateBeforeMapping()
{
    xcb_connection_t* c = x_->connect();
    if (!c)
        return;
    xcb_ewmh_connection_t* ewmh = x_->ewmh();
    const xcb_window_t window = windowNumber();
    // The window manager drops these when the window is withdrawn, so they are set again
    // before every mapping; Qt adds its own to them.
    std::vector<xcb_atom_t> states{ewmh->_NET_WM_STATE_SKIP_TASKBAR, ewmh->_NET_WM_STATE_SKIP_PAGER};
    if (fullScreenStacking_ != FullScreenStacking::behind)
        states.push_back(ewmh->_NET_WM_STATE_ABOVE);
    if (onAllWorkspaces_)
        states.push_back(ewmh->_NET_WM_STATE_STICKY);
    xcb_ewmh_set_wm_state(ewmh, window, uint32_t(states.size()), states.data());
    if (isBar_)
        xcb_ewmh_set_wm_window_type(ewmh, window, 1, &ewmh->_NET_WM_WINDOW_TYPE_DOCK);
    if (onAllWorkspaces_)
        xcb_ewmh_set_wm_desktop(ewmh, window, VirtualDesktops::allDesktops);
    else
        xcb_delete_property(c, window, ewmh->_NET_WM_DESKTOP);
    // Given again by a window manager that answers after this mapping.
    xcb_delete_property(c, window, ewmh->_NET_FRAME_EXTENTS);
    // Settled before Qt's own connection maps the window.
    sync(c);
}

// Qt offers every window the focus by WM_TAKE_FOCUS; a window manager that sees it may focus
// the panel, or stack new windows below it as if it had the focus.
void X11Panel::refuseFocus()
{
    xcb_connection_t* c = x_->connect();
    if (!c)
        return;
    const xcb_atom_t protocols = x_->ewmh()->WM_PROTOCOLS;
    const xcb_atom_t takeFocus = internAtom(c, "WM_TAKE_FOCUS");
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, windowNumber(), protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply || reply->format != 32)
        return;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::vector<xcb_atom_t> kept(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
    std::erase(kept, takeFocus);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber(), protocols, XCB_ATOM_ATOM, 32, uint32_t(kept.size()),
                        kept.data());
    sync(c);
}

void X11Panel::applyInputShape()
{
    xcb_connection_t* c = x_->connect();
    if (!c || !x_->hasExtension(&xcb_shape_id))
        return;
    const xcb_window_t window = windowNumber();
    if (ignoresMouseEvents_)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                             nullptr);
    else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_PIXMAP_NONE);
    sync(c);
}

void X11Panel::fitShape(bool again)
{
    const QSize size = window_->size();
    if (!again && size == shapeDecidedFor_)
        return;
    shapeDecidedFor_ = size;
    QLayoutItem* item = window_->layout()->itemAt(0);
    QWidget* content = item ? item->widget() : nullptr;
    if (!content || compositor_->runs()) {
        if (cut_)
            window_->clearMask();
        cut_ = false;
        return;
    }
    content->resize(size);
    // What the content paints itself, without a background of the window's.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    content->render(&picture, {}, {}, QWidget::DrawChildren);
    window_->setMask(QRegion(QBitmap::fromImage(picture.createAlphaMask(Qt::ThresholdAlphaDither))));
    cut_ = true;
}

void X11Panel::requestKeptAbove(bool above)
{
    if (!x_->connect())
        return;
    xcb_ewmh_request_change_wm_state(x_->ewmh(), x_->screenNumber(), windowNumber(),
                                     above ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                     x_->ewmh()->_NET_WM_STATE_ABOVE, XCB_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    sync(x_->get());
}

void X11Panel::setUnmanaged(bool unmanaged)
{
    xcb_connection_t* c = x_->connect();
    if (!c)
        return;
    const uint32_t overrideRedirect = unmanaged ? 1 : 0;
    xcb_change_window_attributes(c, windowNumber(), XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // Settled before Qt's own connection maps the window.
    sync(c);
}

void X11Panel::requestDesktop(quint32 desktop)
{
    if (!x_->connect())
        return;
    // Source 1: a request from an application.
    xcb_ewmh_request_change_wm_desktop(x_->ewmh(), x_->screenNumber(), windowNumber(), desktop,
                                       XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    sync(x_->get());
}

} // namespace platform::native
