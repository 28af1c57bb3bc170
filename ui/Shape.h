/*
 * Wraps a function from rectangle to path, so one shape can be chosen once and fitted to many
 * rectangles. Nothing is stored between calls: path() runs the builder each time, and the named
 * shapes mostly hand the work to PathBuilder.
 */
#pragma once

#include "ui/PathBuilder.h"

#include <QPainterPath>
#include <functional>

namespace ui {

// An outline that fits whatever rectangle it is given.
class Shape {
public:
    using Builder = std::function<QPainterPath(const QRectF&)>;

    Shape(Builder builder = rectangle().builder_) : builder_(std::move(builder)) {}
    QPainterPath path(const QRectF& rect) const { return builder_(rect); }
    // The rectangle itself: clipping to it needs no mask.
    bool isRectangle() const { return rectangle_; }

    static Shape rectangle()
    {
        Shape shape(Builder([](const QRectF& rect) {
            QPainterPath path;
            path.addRect(rect);
            return path;
        }));
        // Set only here, because a stored builder cannot be asked what it draws; copies carry the
        // flag along.
        shape.rectangle_ = true;
        return shape;
    }
    static Shape roundedRect(double radius, bool continuous = true)
    {
        // Captured by value, so the shape may outlive this call. The radius is limited anew for
        // each rectangle.
        return Shape(Builder([=](const QRectF& rect) { return PathBuilder::roundedRect(rect, radius, continuous); }));
    }
    static Shape capsule() { return Shape(Builder(&PathBuilder::capsule)); }
    static Shape circle() { return Shape(Builder(&PathBuilder::circle)); }

private:
    Builder builder_;
    bool rectangle_ = false;
};

} // namespace ui
