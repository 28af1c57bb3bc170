#pragma once

#include "tallomar/menubar/placement/GuideStep.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

// The guide panel beside the settings window: what to do there, a mock-up of the list row
// to change and a miniature menu bar showing how much room is free.
struct SpaceGuideView {
    static constexpr double width = 214;

    GuideStep step;
    // The panel stands left of the settings window, so the arrow points right.
    bool arrowOnLeft = false;
    std::function<void()> onClose;
    // This application's icon, shown in the row when it only needs switching on.
    ui::Image appIcon;

    ui::View body() const;
};

} // namespace tallomar
