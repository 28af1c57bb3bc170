#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <functional>

class QPainter;

namespace ui {

// Drawings kept as images between paints. Antialiased fills and strokes of curves cost tens
// to hundreds of microseconds each on Qt's raster engine; drawing the kept pixels costs a few.
// A drawing is kept by what it draws and by where it falls on the pixel grid, so the kept
// pixels are exactly those it would paint again.
class PixelCache {
public:
    // Paints, in the painter's coordinates, what the drawing covers within `area`.
    using Render = std::function<void(QPainter&)>;
    // Turns the rendered pixels into those drawn (a shadow blurs them).
    using Finish = std::function<QImage(const QImage&)>;

    // Whether a drawing on this painter can be kept: moved on whole pixels of its device only,
    // and painted over what lies beneath.
    static bool canKeep(const QPainter& painter);
    // Draws what `render` paints inside `area`, moved by `offset`. `key` describes the drawing
    // with `area`'s top-left corner as origin; the cache adds the pixel density and the fraction
    // of a pixel at which that corner falls. Call only where canKeep() holds.
    static void draw(QPainter& painter, const QRectF& area, const QByteArray& key, const Render& render,
                     const Finish& finish = {}, QPointF offset = {});
    // Draws `image`, made at the device's pixel density, pixel for pixel with its top-left corner
    // at `corner` of the untransformed device (on a whole device pixel). Qt's raster engine copies
    // such an image in a fraction of the time it takes to resample it, and it resamples whenever
    // smooth transformation is asked for, even where it would change nothing.
    // Only `piece` of it, in its pixels, where one is given.
    static void blit(QPainter& painter, QPointF corner, const QImage& image, const QRect& piece = {});
};

} // namespace ui
