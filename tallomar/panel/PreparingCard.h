#pragma once

#include "ui/Context.h"
#include "ui/View.h"

namespace tallomar {

class Assets;

// The dark card shown while the pill is being placed, its words pulsing.
struct PreparingCard {
    static constexpr double width = 348;

    Assets* assets = nullptr;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
