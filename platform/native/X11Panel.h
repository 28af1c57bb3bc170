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
// taskbar and pager, and never to focus it; on every desktop when asked. A bar is a dock to the
// window manager, which then places it as asked, also over other docks' strips. All three levels
// keep it above normal windows: X has no finer levels of its own. Mouse events pass through by an
// empty input shape. Whether it is uncovered is measured from the window list's stacking;
// shadows are the compositor's, so the wish for one is only kept. Without a compositing
// manager the transparent parts of a window show black, so the window is then cut to what its
// content paints, whenever it is shown or changes its size, and at once when a compositing
// manager starts or stops while it is shown.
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
    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    Rect mappedFrame() const override;
    void orderFront() override;
    void orderOut() override;
    void setIgnoresMouseEvents(bool ignores) override;
    bool ignoresMouseEvents() const override { return ignoresMouseEvents_; }
    bool isVisible() const override;
    bool isOnActiveWorkspace() const override;
    bool isUncovered() const override;
    std::optional<Rect> uncoveredFrameAmong(const std::vector<WindowList::Window>& windows) const override;
    bool isCoveredAmong(const std::vector<WindowList::Window>& windows) const override;

    quint32 windowNumber() const;

private:
    void reportMove();
    void refuseFocus();
    void setStateBeforeMapping();
    void applyInputShape();
    void requestDesktop(quint32 desktop);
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
    bool ignoresMouseEvents_ = false;
    QSize shapeDecidedFor_;
    bool cut_ = false;
    bool movePending_ = false;
};

} // namespace platform::native
