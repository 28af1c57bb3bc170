#pragma once

#include "tallomar/core/Ad.h"
#include "tallomar/menubar/model/SponsorLayout.h"
#include "ui/Context.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

class ImageCache;

// The sponsor card for the layout the window state chose: the split card for a tall or square
// picture, the full card otherwise.
struct SponsorCard {
    Ad ad;
    double progress = 0;
    SponsorLayout layout = SponsorLayout::full();
    std::function<void()> onTap;
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
