/*
 * Holds what to paint with until the frame is known, then makes the brush for it. A brush function
 * comes before gradient stops, and stops before the plain colour; `isOpaque` and `brush` test them
 * in the same order and have to stay in step.
 */
#pragma once

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <utility>
#include <vector>

namespace ui {

// A colour, or a linear gradient between two unit points of the painted shape's frame
// ((0, 0) its top-left, (1, 1) its bottom-right), or a brush made for each frame.
class Paint {
public:
    Paint(QColor color = Qt::transparent) : color_(color) {}
    Paint(Qt::GlobalColor color) : color_(color) {}
    Paint(const char* color) : color_(QColor(color)) {}
    static Paint linear(std::vector<std::pair<double, QColor>> stops, QPointF start = {0.5, 0},
                        QPointF end = {0.5, 1})
    {
        Paint paint;
        // Without stops the paint falls back to its default colour, which is transparent.
        paint.stops_ = std::move(stops);
        paint.start_ = start;
        paint.end_ = end;
        return paint;
    }

    static Paint forFrame(std::function<QBrush(const QRectF& frame)> make)
    {
        Paint paint;
        paint.make_ = std::move(make);
        return paint;
    }

    // Covers everything it paints fully.
    bool isOpaque() const
    {
        // The brush does not exist before a frame is given, so it cannot be counted as opaque.
        if (make_)
            return false;
        if (stops_.empty())
            return color_.alpha() == 255;
        for (const auto& stop : stops_)
            if (stop.second.alpha() != 255)
                return false;
        return true;
    }

    QBrush brush(const QRectF& frame) const
    {
        if (make_)
            return make_(frame);
        if (stops_.empty())
            return QBrush(color_);
        // In a 100×40 frame at (10, 20) the default points become (60, 20) and (60, 60), a
        // gradient from top to bottom.
        QLinearGradient gradient(frame.topLeft() + QPointF(start_.x() * frame.width(), start_.y() * frame.height()),
                                 frame.topLeft() + QPointF(end_.x() * frame.width(), end_.y() * frame.height()));
        for (const auto& [at, color] : stops_)
            gradient.setColorAt(at, color);
        return QBrush(gradient);
    }

private:
    QColor color_;
    std::vector<std::pair<double, QColor>> stops_;
    QPointF start_, end_;
    std::function<QBrush(const QRectF&)> make_;
};

} // namespace ui
