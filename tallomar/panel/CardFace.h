#pragma once

#include "tallomar/core/Face.h"

#include "ui/View.h"

namespace tallomar {

class Assets;

// The mascot on the bar-full and preparing cards, 36 points square; without its artwork the
// square stays, empty, so the card keeps its layout.
struct CardFace {
    static constexpr double side = 36;

    Face face = Face::b1;
    Assets* assets = nullptr;

    ui::View body() const;
};

} // namespace tallomar
