#pragma once

#include "platform/Panel.h"

#include <QWidget>
#include <memory>

namespace platform {
class VirtualDesktops;
class WindowList;
} // namespace platform

namespace platform::native {

class CompositorWatch;
class XConnection;

// A frameless Qt window that asks the window manager to keep it above others, out of the
// taskbar and pager, and never to focus it; on every desktop when asked. Kept behind full-screen
// windows, it is not asked to be kept above: a window manager then stacks a full-screen window in
// front of it, as it does with docks. In front of all, it is an override-redirect window, which
// no window manager stacks: it stands in front of every window a manager keeps, the one it keeps
// in front of all others included. A bar is a dock to the
// window manager, which then places it as asked, also over other docks' strips. All three levels
// keep it above normal windows: X has no finer levels of its own. Mouse events pass through by an
// empty input shape. Whether it is uncovered is measured from the window list's stacking, and
// one the compositing manager draws (nearly) transparent counts as covered; shadows are the
// compositor's, so the wish for one is only kept. Without a compositing
// manager the transparent parts of a window show black, so the window is then cut to what its
// content paints, whenever it is shown or changes its size, and at once when a compositing
// manager starts or stops while it is shown. Minimized or withdrawn by anyone, as the server has
// it, it is brought back with all its states: withdrawn and mapped anew where mapping it again
// would ask the window manager nothing. So is one whose mapping no window manager takes up while
// one answers it: its map request was lost in a handover.
class X11Panel final : public Panel {
public:
    X11Panel(std::shared_ptr<XConnection> x, std::shared_ptr<CompositorWatch> compositor, const WindowList& windows,
             const VirtualDesktops& desktops);
    ~X11Panel() override;

    void setContent(QWidget* content) override;
    void setLevel(Level level) override { level_ = level; }
    Level level() const override { return level_; }
    void setOnAllWorkspaces(bool all) override;
    void setIsBar(bool bar) override { isBar_ = bar; }
    void setHasShadow(bool shadow) override { hasShadow_ = shadow; }
    void setFullScreenStacking(FullScreenStacking stacking) override;
    FullScreenStacking fullScreenStacking() const override { return fullScreenStacking_; }
    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    Rect mappedFrame() const override;
    void orderFront() override;
    void orderOut() override;
    void takeKeyboardFocus() override;
    void setIgnoresMouseEvents(bool ignores) override;
    bool ignoresMouseEvents() const override { return ignoresMouseEvents_; }
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isOnActiveWorkspace() const override;
    bool isUncovered() const override;
    std::optional<Rect> uncoveredFrameAmong(const std::vector<WindowList::Window>& windows) const override;
    bool isCoveredAmong(const std::vector<WindowList::Window>& windows) const override;

    quint32 windowNumber() const;

private:
    void reportMove();
    void refuseFocus();
    void giveBackKeyboardFocus();
    void setStateBeforeMapping();
    void forgetMinimized();
    void applyInputShape();
    void requestDesktop(quint32 desktop);
    void requestKeptAbove(bool above);
    // Only while unmapped: a window manager looks at it when the window is mapped.
    void setUnmanaged(bool unmanaged);
    void showOnceReleased();
    // Decides again when just shown or when the compositor came or went; otherwise only when
    // resized.
    void fitShape(bool again);

    std::shared_ptr<XConnection> x_;
    std::shared_ptr<CompositorWatch> compositor_;
    const WindowList& windows_;
    const VirtualDesktops& desktops_;
    std::unique_ptr<QWidget> window_;
    Level level_ = Level::floating;
    bool onAllWorkspaces_ = false;
    bool isBar_ = false;
    bool hasShadow_ = false;
    FullScreenStacking fullScreenStacking_ = FullScreenStacking::inFront;
    bool ignoresMouseEvents_ = false;
    QSize shapeDecidedFor_;
    bool cut_ = false;
    bool movePending_ = false;
    // Above 0 while it waits to be shown once the window manager let it go.
    int releaseAttempts_ = 0;
    // Qt heard it was mapped since it was last shown: unmapped now, it was withdrawn.
    bool mappedSinceShown_ = false;
    // The window that had the keys before the panel took them, until it is ordered out.
    std::optional<quint32> focusTakenFrom_;
};

} // namespace platform::native
