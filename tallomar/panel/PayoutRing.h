#pragma once

#include "ui/View.h"

namespace tallomar {

// A 44-point ring filling clockwise from 12 o'clock towards the payout minimum, with a glyph
// in its middle.
struct PayoutRing {
    enum class Glyph { lock, check, openLock };

    double progress = 0;
    Glyph glyph = Glyph::lock;

    ui::View body() const;
};

} // namespace tallomar
