#pragma once

#include "platform/Appearance.h"
#include "platform/Size.h"
#include "tallomar/menubar/model/PillState.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tallomar {

// The overlay panel's content: the pill hanging from the top edge, either beside the notch or
// floating. Its whole area takes clicks: a left click calls `onTap`, a right-button release
// calls `onSecondaryClick` and goes no further.
class OverlayBarRoot final : public QWidget {
public:
    // The strip that joins an attached pill to the notch.
    static constexpr double attachStripWidth = 10;

    explicit OverlayBarRoot(QWidget* parent = nullptr);

    PillState state = PillState::preparing();
    // Present only beside the notch: the notch's height.
    std::optional<double> notchHeight;
    // The height used without a notch.
    double floatingHeight = 30;
    bool attached = true;
    platform::Appearance::Scheme scheme = platform::Appearance::Scheme::light;
    std::function<void()> onTap;
    std::function<void()> onSecondaryClick;

    bool isAttachedToNotch() const { return notchHeight && attached; }
    // The size the pill needs: its own width, the strip when attached, and its host's height.
    platform::Size fittingSize() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace tallomar
