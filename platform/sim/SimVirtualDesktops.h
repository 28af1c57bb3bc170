#pragma once

#include "platform/VirtualDesktops.h"

#include <map>

namespace platform::sim {

// Workspaces as a test sets them: the current one, and each listed window's own.
class SimVirtualDesktops final : public VirtualDesktops {
public:
    std::optional<quint32> currentDesktop() const override { return current; }
    std::optional<quint32> desktopOf(quint32 window) const override
    {
        const auto found = windowDesktops.find(window);
        return found == windowDesktops.end() ? std::nullopt : std::optional<quint32>(found->second);
    }

    std::optional<quint32> current = 0;
    std::map<quint32, quint32> windowDesktops;
};

} // namespace platform::sim
