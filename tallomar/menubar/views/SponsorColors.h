#pragma once

#include "tallomar/shell/Ad.h"

#include <QColor>

namespace tallomar {

// An ad's colour roles as the pill and the logo tile paint them: a missing or malformed colour
// text falls back to the next role (the background to the accent, the inks to white).
struct SponsorColors {
    static QColor accent(const Ad& ad);
    static QColor background(const Ad& ad);
    static QColor title(const Ad& ad);
    static QColor tagline(const Ad& ad);
};

} // namespace tallomar
