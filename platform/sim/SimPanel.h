#pragma once

#include "platform/Panel.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace platform::sim {

class SimVirtualDesktops;

// A panel that draws nothing and records what it is told. Ordered in, it joins the current
// workspace (unless it is on all of them); whether other windows cover it is the test's to set.
class SimPanel final : public Panel {
public:
    SimPanel(const SimVirtualDesktops& desktops, std::function<void(SimPanel*)> onDestroyed);
    ~SimPanel() override;

    void setContent(QWidget* content) override { content_.reset(content); }
    void setLevel(Level level) override { level_ = level; }
    Level level() const override { return level_; }
    void setOnAllWorkspaces(bool all) override { onAllWorkspaces_ = all; }
    void setIsBar(bool bar) override { isBar_ = bar; }
    void setHasShadow(bool shadow) override { hasShadow_ = shadow; }
    void setFullScreenStacking(FullScreenStacking stacking) override { fullScreenStacking_ = stacking; }
    FullScreenStacking fullScreenStacking() const override { return fullScreenStacking_; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    Rect mappedFrame() const override;
    void orderFront() override;
    void orderOut() override { visible_ = false; }
    // The simulated desktop types nothing.
    void takeKeyboardFocus() override {}
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouseEvents_ = ignores; }
    bool ignoresMouseEvents() const override { return ignoresMouseEvents_; }
    bool isVisible() const override { return visible_; }
    bool isMinimized() const override { return visible_ && minimized; }
    bool isOnActiveWorkspace() const override;
    bool isUncovered() const override { return visible_ && !covered && !minimized; }
    std::optional<Rect> uncoveredFrameAmong(const std::vector<WindowList::Window>&) const override
    {
        return isUncovered() ? std::optional(mappedFrame()) : std::nullopt;
    }
    bool isCoveredAmong(const std::vector<WindowList::Window>&) const override
    {
        return visible_ && covered && !coveredByPopUps;
    }

    QWidget* content() const { return content_.get(); }
    bool isOnAllWorkspaces() const { return onAllWorkspaces_; }
    bool isBar() const { return isBar_; }
    bool hasShadow() const { return hasShadow_; }
    // How many times it was ordered to the front.
    int frontOrders() const { return frontOrders_; }

    // Moves the panel when ordered in, as a window manager that keeps windows out of a strip does.
    void setWindowManagerShiftY(double shiftY);

    bool covered = false;
    // Minimized, or withdrawn, by the window manager or another program; ordered to the front, it
    // is back.
    bool minimized = false;
    // What covers it are pop-ups (menus, notifications), which come and go.
    bool coveredByPopUps = false;

private:
    const SimVirtualDesktops& desktops_;
    std::function<void(SimPanel*)> onDestroyed_;
    std::unique_ptr<QWidget> content_;
    Level level_ = Level::floating;
    bool onAllWorkspaces_ = false;
    bool isBar_ = false;
    bool hasShadow_ = false;
    FullScreenStacking fullScreenStacking_ = FullScreenStacking::inFront;
    Rect frame_;
    double windowManagerShiftY_ = 0;
    bool visible_ = false;
    bool ignoresMouseEvents_ = false;
    std::optional<quint32> workspace_;
    int frontOrders_ = 0;
};

} // namespace platform::sim
