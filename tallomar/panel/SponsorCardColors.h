#pragma once

#include "tallomar/core/Ad.h"

#include <QColor>

namespace tallomar {

// The colours that dress a sponsor card, worked out afresh from the ad's colour texts at each
// render. A window colour is taken only as "#" and six hex digits; otherwise the pill's
// colour of the same role is read leniently, so a card is always drawn.
struct SponsorCardColors {
    static QColor surface(const Ad& ad);
    static QColor title(const Ad& ad);
    static QColor body(const Ad& ad);
    // The title ink of the pill, never the window's.
    static QColor buttonText(const Ad& ad);
};

} // namespace tallomar
