#pragma once

#include "platform/PressTime.h"
#include "tallomar/menubar/model/PillState.h"
#include "ui/Host.h"

#include <functional>
#include <optional>

namespace tallomar {

class Assets;
class ImageCache;

// The overlay panel's content: the pill hanging from the top edge, beside the notch or
// floating. Its whole area takes clicks: a left click calls `onTap` with the time of its press, a
// right-button release calls `onSecondaryClick` and goes no further.
class OverlayBarRoot final : public ui::Host {
public:
    OverlayBarRoot(const platform::Clock& clock, platform::Scheduler& scheduler,
                   const platform::ReduceMotion& reduceMotion, Assets* assets, ImageCache* images);

    PillState state = PillState::preparing();
    // Present only beside the notch: the notch's height.
    std::optional<double> notchHeight;
    // The height used without a notch.
    double floatingHeight = 30;
    bool attached = true;
    // Where the desktop has no menu bar, the pill brings the strip of one to stand on, so that
    // its inks keep their contrast over any wallpaper.
    bool drawsBar = false;
    std::function<void(platform::PressTime press)> onTap;
    std::function<void()> onSecondaryClick;

    bool isAttachedToNotch() const { return notchHeight && attached; }
    // Lays the pill out anew from the fields; its fitting size is known on return.
    void render();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Assets* assets_;
    ImageCache* images_;
    platform::PressTime lastPress_ = 0;
};

} // namespace tallomar
