#pragma once

#include "tallomar/core/Ad.h"
#include "ui/View.h"

namespace tallomar {

// The sponsor's name on a card: its first 26 characters as written, unmarked where cut, in the
// title ink, wrapping within `width` with lines `lineHeight` apart.
struct SponsorName {
    static constexpr int maxCharacters = 26;

    Ad ad;
    double size = 15;
    double lineHeight = 20;
    double width = 0;

    ui::View body() const;
    static QString text(const Ad& ad);
};

} // namespace tallomar
