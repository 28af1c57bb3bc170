#pragma once

#include "platform/WindowList.h"

#include <QHash>
#include <memory>

namespace platform::native {

class XConnection;

// Top-level windows from X. With a window manager that publishes its stacking
// (_NET_CLIENT_LIST_STACKING) the managed windows come in that order, with the unmanaged
// pop-ups above them; without one, the root window's children in the server's own stacking.
// Layers come from what each window asks of the window manager (see WindowList), so the
// answer is the same with or without one.
class X11WindowList final : public WindowList {
public:
    explicit X11WindowList(std::shared_ptr<XConnection> x);

    std::optional<std::vector<Window>> windows() const override;

    struct Owner {
        std::optional<qint64> pid;
        QString name;
    };

private:
    std::shared_ptr<XConnection> x_;
    // X lets a window change its class only while unmapped, and its client never changes.
    mutable QHash<quint32, Owner> owners_;
};

} // namespace platform::native
