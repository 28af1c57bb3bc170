#pragma once

#include "tallomar/menubar/model/BarFullKind.h"

#include "ui/Context.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

class Assets;

// The yellow card for a menu bar without room for the pill: what is wrong, one line of advice
// for the kind, the film acting the remedy out and, where the remedy is in the system's
// settings, a button that opens them through `onOpenSettings`.
struct BarFullCard {
    static constexpr double width = 348;

    BarFullKind kind = BarFullKind::b1;
    std::function<void()> onOpenSettings;
    Assets* assets = nullptr;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
