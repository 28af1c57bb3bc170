#pragma once

#include "tallomar/core/Face.h"
#include "tallomar/menubar/model/PillState.h"

#include <QColor>
#include <QImage>

namespace tallomar {

// The face glyph that stands for a pill state where the item has room for a picture only.
Face statusItemFace(const PillState& state);
// The glyph at the clear pill's proportions (22 wide, 2 points shorter than the bar), drawn
// at twice the density for sharp edges on dense displays.
QImage statusItemImage(Face face, double barHeight, const QColor& ink);

} // namespace tallomar
