#pragma once

namespace tallomar {

// Where the status item landed in the menu bar, as the pill and the dropdown understand it.
enum class PillPlacement {
    normal,          // right of the notch with no icon between; always on a display without one
    noSpace,         // missing from a non-empty bar, or landed outside the part right of the notch
    interveningIcon, // another status icon stands between the notch and the item
    unknown,         // nothing usable measured yet, or the item cannot be told apart
};

} // namespace tallomar
