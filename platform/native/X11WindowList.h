#pragma once

#include "platform/WindowList.h"
#include "platform/native/XConnection.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QSocketNotifier>
#include <memory>

namespace platform::native {

// Top-level windows from X, in the server's own stacking of the root window's children. With a
// window manager that publishes the windows it manages (_NET_CLIENT_LIST_STACKING, or
// _NET_CLIENT_LIST for those the other lacks), a window it manages stands where the frame it drew
// around the window stands, and takes the frame's whole area, border and title bar included:
// that is what the server draws of it. Windows it does not manage
// (pop-ups) stand where they are. Without one, the root's children are ordered by layer as a
// window manager would stack them. Layers come from what each window asks of the window manager
// (see WindowList). Workspaces and the hidden state are the window manager's alone: without a
// live one, every mapped window is on screen. A window's opacity is the lower of what it and its
// frame ask a compositing manager for: either may be the one a compositor reads. What others than
// the compositing manager put in the compositing overlay window (a screen locker's windows) stands
// in front of all, as pop-ups; the manager's own drawing of the desktop there is not listed.
//
// The list is read whole only after X reported a change to something it was read from; until
// then the last answer stands. Each call first makes sure every event X sent before it has
// arrived, so a window raised just before the call is never missed. It needs a connection of
// its own for that: readers that share one throw its events away. Between calls the events are
// taken as they come, on the thread's event loop, so that none pile up while nobody asks.
class X11WindowList final : public WindowList {
public:
    // An empty display name takes $DISPLAY.
    explicit X11WindowList(QByteArray displayName = {});

    std::optional<std::vector<Window>> windows() const override;

    struct Owner {
        std::optional<qint64> pid;
        QString name;
    };

private:
    // Notes in changed_ whether an event that arrived tells of a change to the list.
    void takeEvents() const;
    std::optional<std::vector<Window>> read() const;

    mutable XConnection x_;
    mutable std::unique_ptr<QSocketNotifier> notifier_;
    mutable quint64 watchedOpening_ = 0;
    mutable xcb_atom_t opacity_ = XCB_NONE; // _NET_WM_WINDOW_OPACITY on this connection
    mutable xcb_atom_t compositorSelection_ = XCB_NONE; // _NET_WM_CM_S<screen>
    // The compositing overlay window, once known to exist: the server keeps its number.
    mutable std::optional<quint32> overlay_;
    // Where it is not known yet, whether to look for it at the next reading: a window was made on
    // the root since.
    mutable bool overlaySought_ = false;
    mutable bool changed_ = false;
    mutable std::optional<std::vector<Window>> kept_;
    // The primary display's area, until RandR or the root window says it changed.
    mutable std::optional<QRect> primary_;
    // Windows whose events are selected on this connection.
    mutable QSet<quint32> watched_;
    // The root's child that holds each managed window, until X tells of a reparenting.
    mutable QHash<quint32, quint32> frames_;
    // X lets a window change its class only while unmapped, and its client never changes.
    mutable QHash<quint32, Owner> owners_;
    // Each listed window's opacity, until X tells of a change to one or of a reparenting.
    mutable QHash<quint32, double> opacities_;
};

} // namespace platform::native
