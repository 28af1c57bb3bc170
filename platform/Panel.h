#pragma once

#include "platform/Rect.h"
#include "platform/WindowList.h"

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// A borderless window that never takes the application to the front, showing one widget.
class Panel {
public:
    // Window levels in rising order: a higher one stands in front of a lower one.
    enum class Level { floating, status, popUpMenu };
    // How it stands to a full-screen window.
    enum class FullScreenStacking {
        behind,      // the window manager may put a full-screen window in front of it
        inFront,     // asks the window manager to keep it in front of one
        inFrontOfAll // out of the window manager's hands, in front of every window it keeps
    };

    virtual ~Panel() = default;

    // The panel takes the widget and fills its whole area with it.
    virtual void setContent(QWidget* content) = 0;
    virtual void setLevel(Level level) = 0;
    virtual Level level() const = 0;
    // Shown on every workspace rather than on the one it was ordered in on.
    virtual void setOnAllWorkspaces(bool all) = 0;
    // A bar of the desktop's own kind: the window manager leaves it where it is put, also over
    // the strips that the desktop's panels keep for themselves. Taken at the next ordering in.
    virtual void setIsBar(bool bar) = 0;
    virtual void setHasShadow(bool shadow) = 0;
    // Taken at once; inFront until set.
    virtual void setFullScreenStacking(FullScreenStacking stacking) = 0;
    virtual FullScreenStacking fullScreenStacking() const = 0;
    // The frame last asked for.
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Where the window really is while ordered in: a window manager may have placed it elsewhere
    // than asked. The asked frame while ordered out or where it cannot be read.
    virtual Rect mappedFrame() const = 0;
    // In front of its level, without activating the application.
    virtual void orderFront() = 0;
    // Gives the keys back to the window it took them from, where they still come here.
    virtual void orderOut() = 0;
    // Keys typed come to the panel from now on, as to a window the user chose, while the keyboard
    // stays free for any program to take (a screen locker). Only while it is on screen.
    virtual void takeKeyboardFocus() = 0;
    // Clicks then reach whatever lies below the panel.
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool ignoresMouseEvents() const = 0;

    // Ordered in (it may still be on another workspace or covered).
    virtual bool isVisible() const = 0;
    // Ordered in, and minimized, or withdrawn, by the window manager or another program:
    // orderFront() asks for it back, whole, whatever the window manager made of it. One ordered
    // in that the window manager has not shown yet is neither, unless a window manager has been
    // heard from since and still does not show it: then its showing was lost, and it is away.
    virtual bool isMinimized() const = 0;
    virtual bool isOnActiveWorkspace() const = 0;
    // Some part of it is not covered by other windows. Measured; false when it cannot be.
    virtual bool isUncovered() const = 0;
    // The same measurement from a window list the caller has just read, so that one sampling
    // step reads the window server once: where the list has it, when some part is uncovered.
    virtual std::optional<Rect> uncoveredFrameAmong(const std::vector<WindowList::Window>& windows) const = 0;
    // Listed on screen and wholly covered by windows in front of it that stay there, or drawn
    // (nearly) transparent: pop-ups (menus, tooltips, notifications) come and go and do not count.
    virtual bool isCoveredAmong(const std::vector<WindowList::Window>& windows) const = 0;

    // Told when the panel moved or changed its size while ordered in, whoever moved it: what
    // is anchored on it reads mappedFrame() again.
    std::function<void()> onMoved;
};

} // namespace platform
