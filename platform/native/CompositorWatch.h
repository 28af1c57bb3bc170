#pragma once

#include "platform/native/XConnection.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <optional>

namespace platform::native {

// Whether a compositing manager runs on the X screen: it owns the _NET_WM_CM_S<screen>
// selection while it does. The server tells of every change of owner (XFixes): the answer is
// kept until then, and the change is announced from the event loop as it arrives. A server
// without XFixes is asked each time. A connection of its own keeps the events for it.
class CompositorWatch final : public QObject {
    Q_OBJECT
public:
    // An empty display name takes $DISPLAY.
    explicit CompositorWatch(QByteArray displayName = {});

    // False while no server answers.
    bool runs();

Q_SIGNALS:
    // A compositing manager started or stopped.
    void changed();

private:
    // Opens the connection and asks to be told of the selection's owner when needed.
    xcb_connection_t* openConnection();
    void takeEvents();

    XConnection x_;
    std::unique_ptr<QSocketNotifier> notifier_;
    quint64 watchedOpening_ = 0;
    xcb_atom_t selection_ = XCB_NONE;
    // Whether the server tells of changes of owner, so that an answer may be kept.
    bool told_ = false;
    std::optional<bool> kept_;
};

} // namespace platform::native
