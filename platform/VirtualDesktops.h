#pragma once

#include <QtGlobal>
#include <optional>

namespace platform {

// The desktop's workspaces, numbered from 0.
class VirtualDesktops {
public:
    // What a window on every workspace answers for its own.
    static constexpr quint32 allDesktops = 0xFFFFFFFF;

    virtual ~VirtualDesktops() = default;
    // Nothing where the desktop does not say.
    virtual std::optional<quint32> currentDesktop() const = 0;
    // The workspace of a window of the window list, by its number.
    virtual std::optional<quint32> desktopOf(quint32 window) const = 0;
};

} // namespace platform
