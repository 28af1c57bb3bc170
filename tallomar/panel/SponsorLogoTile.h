#pragma once

#include "tallomar/core/Ad.h"
#include "ui/Context.h"
#include "ui/View.h"

namespace tallomar {

class ImageCache;

// The sponsor's logo on a white rounded tile that casts a small shadow.
struct SponsorLogoTile {
    Ad ad;
    double size = 36;
    double radius = 10;
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
