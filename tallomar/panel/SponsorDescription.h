#pragma once

#include "tallomar/core/Ad.h"
#include "ui/View.h"

namespace tallomar {

// The ad's body, or its tagline when it has none, wrapped within `width` on as many lines as
// it takes, 18 points apart, in the body ink at `opacity`.
struct SponsorDescription {
    Ad ad;
    double width = 0;
    double opacity = 1;

    ui::View body() const;
    static QString text(const Ad& ad);
};

} // namespace tallomar
