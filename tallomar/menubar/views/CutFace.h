#pragma once

#include "tallomar/core/Face.h"
#include "ui/View.h"

#include <QColor>

namespace tallomar {

// The mascot glyph of the clear status pills: a head hanging from the top of its frame with
// the visor cut out of it and the face's features inside. Vector drawing in one ink, so it
// takes any colour and size; the visor is transparent.
class CutFace {
public:
    explicit CutFace(Face face) : face(face) {}

    // A view that fills the frame it is given.
    ui::View body(const QColor& ink) const;
    static void draw(QPainter& painter, QSizeF size, Face face, const QColor& ink);
    // The features alone, in the glyph's 1024-point design grid; faces without any draw nothing.
    static void drawFeatures(QPainter& painter, Face face, const QColor& ink);

    Face face;
};

} // namespace tallomar
