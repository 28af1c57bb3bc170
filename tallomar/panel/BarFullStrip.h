#pragma once

#include "tallomar/menubar/model/BarFullKind.h"

#include "ui/Context.h"
#include "ui/View.h"

namespace tallomar {

// The 316 by 96 miniature of the right half of a notched menu bar and the desktop below it,
// acting out one phase (0 to 8) of a kind's remedy. Its elements animate to each new phase's
// state, and jump to phase 0's at once.
struct BarFullStrip {
    BarFullKind kind = BarFullKind::b1;
    int p = 0;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
