#pragma once

#include "platform/VirtualDesktops.h"
#include "platform/native/XConnection.h"

#include <QHash>
#include <QSocketNotifier>
#include <memory>

namespace platform::native {

// The window manager's desktops (_NET_CURRENT_DESKTOP, _NET_WM_DESKTOP); nothing without a
// window manager that keeps them.
//
// Asked at every sampling step, so each answer is read once and kept until the server tells of
// a change to its property, or of the window's end. The events that have arrived are taken
// before each answer, which costs no round trip; a connection of its own keeps them for it.
class EwmhVirtualDesktops final : public VirtualDesktops {
public:
    // An empty display name takes $DISPLAY.
    explicit EwmhVirtualDesktops(QByteArray displayName = {});

    std::optional<quint32> currentDesktop() const override;
    std::optional<quint32> desktopOf(quint32 window) const override;

private:
    // False while no server can be reached.
    bool connect() const;
    // Forgets what an arrived event tells has changed.
    void takeEvents() const;

    mutable XConnection x_;
    mutable std::unique_ptr<QSocketNotifier> notifier_;
    mutable quint64 watchedOpening_ = 0;
    // Unset until read, and again after a change.
    mutable std::optional<std::optional<quint32>> current_;
    // Every window here has its property and structure changes selected on this connection.
    mutable QHash<quint32, std::optional<quint32>> windowDesktops_;
};

} // namespace platform::native
