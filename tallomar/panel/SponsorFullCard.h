#pragma once

#include "tallomar/core/Ad.h"
#include "ui/Context.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

class ImageCache;

// The sponsor's card without a picture: logo and name, description and the visit strip on one
// surface with the impression's progress along its bottom. The whole card is one button.
struct SponsorFullCard {
    static constexpr double width = 348;

    Ad ad;
    double progress = 0;
    std::function<void()> onTap;
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
