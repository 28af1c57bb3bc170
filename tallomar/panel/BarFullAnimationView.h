#pragma once

#include "tallomar/menubar/model/BarFullKind.h"

#include "ui/Context.h"
#include "ui/View.h"

namespace tallomar {

// The bar-full film: plays the kind's remedy in a loop from the first time it is shown, and
// shows only its final picture under reduce motion. It is decoration, hidden from the screen
// reader.
struct BarFullAnimationView {
    BarFullKind kind = BarFullKind::b1;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
