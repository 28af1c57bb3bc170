#pragma once

#include "tallomar/menubar/model/PayoutState.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

// Two lines on how far the balance stands from the payout minimum, beside the ring. Clicks
// open the payouts page only once payouts can be made and `openPayouts` is set; otherwise
// they pass through.
struct PayoutView {
    PayoutState state;
    double progress = 0;
    std::function<void()> openPayouts;

    static constexpr double payoutMinimum = 10;

    ui::View body() const;
};

} // namespace tallomar
