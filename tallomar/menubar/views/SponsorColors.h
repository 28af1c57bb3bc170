#pragma once

#include "tallomar/core/Ad.h"

#include <QColor>

namespace tallomar {

// An ad's colour roles as the pill and the logo tile paint them: a missing colour text falls
// back to the next role (the background to the accent, the inks to white); a malformed one is
// read as leniently as any colour text.
struct SponsorColors {
    static QColor accent(const Ad& ad);
    static QColor background(const Ad& ad);
    static QColor title(const Ad& ad);
    static QColor tagline(const Ad& ad);
};

} // namespace tallomar
