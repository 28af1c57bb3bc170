#pragma once

#include "ui/Shape.h"

namespace tallomar {

// A small open chevron pointing right, drawn in its own points whatever frame it is given.
struct Chevron {
    static ui::Shape shape();
};

} // namespace tallomar
