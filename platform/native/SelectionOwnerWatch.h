#pragma once

#include "platform/native/XConnection.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <optional>

namespace platform::native {

// Whether some client owns the selection <prefix><screen> of the X screen, as a compositing
// manager owns _NET_WM_CM_S0 and an embedding tray _NET_SYSTEM_TRAY_S0 while they run. The
// server tells of every change of owner (XFixes): the answer is kept until then, and the change
// is announced from the event loop as it arrives. A server without XFixes is asked each time.
// A connection of its own keeps the events for it.
class SelectionOwnerWatch : public QObject {
    Q_OBJECT
public:
    // An empty display name takes $DISPLAY.
    explicit SelectionOwnerWatch(QByteArray selectionPrefix, QByteArray displayName = {});

    // False while no server answers.
    bool owned();

Q_SIGNALS:
    // The selection found an owner or lost it.
    void changed();

private:
    // Opens the connection and asks to be told of the selection's owner when needed.
    xcb_connection_t* openConnection();
    void takeEvents();

    QByteArray selectionPrefix_;
    XConnection x_;
    std::unique_ptr<QSocketNotifier> notifier_;
    quint64 watchedOpening_ = 0;
    xcb_atom_t selection_ = XCB_NONE;
    // Whether the server tells of changes of owner, so that an answer may be kept.
    bool told_ = false;
    std::optional<bool> kept_;
};

} // namespace platform::native
