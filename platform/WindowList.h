#pragma once

#include "platform/Rect.h"

#include <QString>
#include <optional>
#include <vector>

namespace platform {

// The window server's windows, as the window server stacks them.
class WindowList {
public:
    // Layers in the window server's terms: a higher layer stands in front of a lower one, save
    // where a window manager puts a full-screen window in front of keep-above windows and docks.
    static constexpr int normalLayer = 0;
    static constexpr int floatingLayer = 3; // keeps itself above normal windows
    static constexpr int dockLayer = 25;
    static constexpr int popUpLayer = 101;  // menus, tooltips, notifications

    struct Window {
        quint32 number = 0;
        std::optional<qint64> ownerPid;
        QString ownerName;
        QString name;
        int layer = normalLayer;
        // What the window server draws of it, the frame a window manager put around it included.
        std::optional<Rect> bounds;
        bool isOnScreen = false;
        // Covers its display in place of the desktop's bars, as the window manager keeps it.
        bool isFullScreen = false;
        // How opaque it asks a compositing manager to draw it, its frame's wish included (the
        // lower one): 1 opaque, 0 not drawn. Where nothing composites, windows are drawn opaque.
        double opacity = 1;

        bool operator==(const Window&) const = default;
    };

    virtual ~WindowList() = default;
    // Front to back, desktop elements (wallpaper, desktop icons) left out; nothing when the
    // window server cannot be read.
    virtual std::optional<std::vector<Window>> windows() const = 0;
};

} // namespace platform
