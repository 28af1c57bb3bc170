#pragma once

namespace tallomar {

// Which bar-full card the dropdown shows.
enum class BarFullKind {
    b1,  // full menu bar, system version 26 or later
    b1b, // full menu bar, an earlier system
    b2,  // an icon stands between the notch and the status item
};

} // namespace tallomar
