/*
 * Blends values linearly, compound ones part by part. `t` is not clamped: 1.5 of the way from 10
 * to 20 is 25.
 */
#pragma once

#include <QColor>
#include <QRectF>

namespace ui {

// The value `t` of the way from `from` to `to`, for the types views animate.
inline double interpolate(double from, double to, double t) { return from + (to - from) * t; }

inline QPointF interpolate(QPointF from, QPointF to, double t) { return from + (to - from) * t; }

inline QSizeF interpolate(QSizeF from, QSizeF to, double t) { return from + (to - from) * t; }

inline QRectF interpolate(const QRectF& from, const QRectF& to, double t)
{
    return QRectF(interpolate(from.topLeft(), to.topLeft(), t), interpolate(from.size(), to.size(), t));
}

// Channels are mixed without weighting by alpha: half way from opaque black to transparent white
// is mid grey at half alpha.
inline QColor interpolate(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(interpolate(from.redF(), to.redF(), t)), float(interpolate(from.greenF(), to.greenF(), t)),
                            float(interpolate(from.blueF(), to.blueF(), t)), float(interpolate(from.alphaF(), to.alphaF(), t)));
}

} // namespace ui
