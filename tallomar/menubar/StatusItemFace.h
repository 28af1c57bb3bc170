#pragma once

#include "tallomar/core/Face.h"
#include "tallomar/menubar/model/PillState.h"

#include <QImage>

namespace tallomar {

// The face glyph that stands for a pill state where the item has room for a picture only.
Face statusItemFace(const PillState& state);

// The side, in pixels, of the face's picture for a tray, which scales it to the size it shows.
constexpr int statusItemImageSide = 64;
// The glyph at the clear pill's proportions filling a square picture, light with a dark
// outline: a tray does not say its colour, and the face reads on a dark panel and a light one.
QImage statusItemImage(Face face);

} // namespace tallomar
