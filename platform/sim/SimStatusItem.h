#pragma once

#include "platform/StatusItem.h"

namespace platform::sim {

// The item in the simulated menu bar. The menu bar places it: it hears of every change of
// length through `onLengthChanged` and answers with the item's window frame, or nothing
// while the item has no room.
class SimStatusItem final : public StatusItem {
public:
    double length() const override { return length_; }
    void setLength(double points) override;
    bool isVisible() const override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    void setImage(const QImage& image) override { image_ = image; }
    void setMenu(const std::vector<MenuItem>& rows) override { menu_ = rows; }
    std::optional<Rect> buttonFrame() const override { return windowFrame_; }

    void setWindowFrame(std::optional<Rect> frame);
    const QImage& image() const { return image_; }
    const std::vector<MenuItem>& menu() const { return menu_; }
    // A click of the user: it reaches `onClick` only on a visible, enabled item that has a
    // window to click in. True when it did.
    bool click(Click button, std::optional<PressTime> press = std::nullopt);

    std::function<void()> onLengthChanged;

private:
    double length_ = 0;
    bool visible_ = false;
    bool enabled_ = true;
    QImage image_;
    std::vector<MenuItem> menu_;
    std::optional<Rect> windowFrame_;
};

} // namespace platform::sim
