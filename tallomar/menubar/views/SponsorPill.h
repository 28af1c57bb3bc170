#pragma once

#include "tallomar/core/Ad.h"
#include "ui/Context.h"
#include "ui/View.h"

namespace tallomar {

class ImageCache;

// The pill while a sponsor's ad runs: the sponsor's colours, logo tile, name and tagline, and
// the progress edge, which glides for a second to each new progress (jumps under reduce motion).
struct SponsorPill {
    static constexpr double width = 236;
    static constexpr double textWidth = 190;
    static constexpr int nameLength = 26;
    static constexpr int taglineLength = 38;

    Ad ad;
    double progress = 0; // of the current impression; outside 0…1 it is limited, NaN counts as 0
    double height = 22;
    bool attached = false;
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
