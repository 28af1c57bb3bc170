#pragma once

#include "ui/Shape.h"

#include <QPainterPath>

namespace tallomar {

// The progress edge of the pills: an open path along the bottom, round the bottom-right corner
// (concentric with a 6-point corner) and up the right side, inset by half its 0.75-point line.
// Trimmed to a share of its length it shows how far an impression has run.
struct MinuteEdge {
    static constexpr double lineWidth = 0.75;
    static constexpr double corner = 6;

    double start = 6; // where along the bottom it begins

    QPainterPath path(const QRectF& rect) const;
    // The path's length, worked out rather than measured: it is asked every frame.
    double length(const QRectF& rect) const;
    ui::Shape shape() const;
};

} // namespace tallomar
