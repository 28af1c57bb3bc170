#pragma once

#include "ui/Shape.h"

#include <QPainterPath>

namespace tallomar {

// The outline of every pill: a plate hanging from the top edge, its top corners square, its
// bottom-right corner (and the bottom-left one when `roundsLeft`) rounded.
struct HangingShape {
    double radius = 5;
    bool roundsLeft = true;

    // The radius is limited to half the width and to the height.
    QPainterPath path(const QRectF& rect) const;
    ui::Shape shape() const;
};

} // namespace tallomar
