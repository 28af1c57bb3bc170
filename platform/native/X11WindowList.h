#pragma once

#include "platform/WindowList.h"
#include "platform/native/XConnection.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QSocketNotifier>
#include <memory>

namespace platform::native {

// Top-level windows from X. With a window manager that publishes its stacking
// (_NET_CLIENT_LIST_STACKING) the managed windows come in that order, with the unmanaged
// pop-ups above them; without one, the root window's children in the server's own stacking,
// ordered by layer as a window manager would stack them. Layers come from what each window
// asks of the window manager (see WindowList). Workspaces and the hidden state are the window
// manager's alone: without a live one, every mapped window is on screen.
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
    mutable bool changed_ = false;
    mutable std::optional<std::vector<Window>> kept_;
    // The primary display's area, until RandR or the root window says it changed.
    mutable std::optional<QRect> primary_;
    // Windows whose events are selected on this connection.
    mutable QSet<quint32> watched_;
    // X lets a window change its class only while unmapped, and its client never changes.
    mutable QHash<quint32, Owner> owners_;
};

} // namespace platform::native
