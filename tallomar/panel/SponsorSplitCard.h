#pragma once

#include "tallomar/core/Ad.h"
#include "ui/Context.h"
#include "ui/Shape.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

class ImageCache;

// The sponsor's card with a picture: a text surface `height` high carrying the impression's
// progress, the ad's picture beside it when the ad has a media address, and the visit strip
// below both on a surface of its own. The whole card is one button, clickable on its parts.
struct SponsorSplitCard {
    static constexpr double width = 348;
    static constexpr double column = 170;
    static constexpr double gap = 8;
    static constexpr double stripHeight = 36;

    Ad ad;
    double progress = 0;
    double height = 170;
    std::function<void()> onTap;
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
    // Its text surface, picture and strip, in the frame the card is given.
    static ui::Shape clickArea(double height, bool withPicture);
};

} // namespace tallomar
