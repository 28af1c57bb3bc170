#pragma once

#include <QPainterPath>

namespace ui {

// Our own path conventions: tangent arcs as the views are specified with, continuous corners
// and trimming by length. Coordinates are y-down.
class PathBuilder {
public:
    PathBuilder& moveTo(QPointF point);
    PathBuilder& lineTo(QPointF point);
    // A line from the current point towards `corner` that turns into an arc of `radius`
    // tangent to both current→corner and corner→`next`; a plain line when they are collinear.
    PathBuilder& tangentArc(QPointF corner, QPointF next, double radius);
    PathBuilder& close();
    const QPainterPath& path() const { return path_; }

    // Continuous corners start bending earlier than a circle (at 1.53 × radius) and ease into
    // it; when they do not fit the rectangle the corners are circular.
    static QPainterPath roundedRect(const QRectF& rect, double radius, bool continuous = true);
    static QPainterPath capsule(const QRectF& rect);
    // The circle inscribed in `rect`, centred, starting at 3 o'clock and running clockwise.
    static QPainterPath circle(const QRectF& rect);
    // The part of `path` between the fractions `from` and `to` of its length, flattened.
    static QPainterPath trimmed(const QPainterPath& path, double from, double to);
    static double length(const QPainterPath& path);

private:
    QPainterPath path_;
};

} // namespace ui
