/*
 * Draws a picture at the exact number of device pixels its target covers. Source is shared by all
 * copies of an Image, so a size made for one serves the others.
 */
#include "ui/Image.h"

#include "ui/PixelCache.h"

#include <QPainter>
#include <cmath>
#include <algorithm>
#include <deque>

namespace ui {

// Holds either a bitmap or a renderer, depending on the constructor; draw chooses by whether the
// renderer is set.
struct Image::Source {
    QSizeF size;
    QImage bitmap;
    Renderer renderer;
    std::deque<QImage> rendered; // the last few pixel sizes asked for, rendered or scaled
};

Image::Image(QImage bitmap)
    : source_(std::make_shared<Source>())
{
    // Read before the bitmap is moved away on the next line.
    source_->size = bitmap.deviceIndependentSize();
    source_->bitmap = std::move(bitmap);
}

Image::Image(QSizeF size, Renderer renderer)
    : source_(std::make_shared<Source>())
{
    source_->size = size;
    source_->renderer = std::move(renderer);
}

QSizeF Image::size() const { return source_ ? source_->size : QSizeF(); }

void Image::draw(QPainter& painter, const QRectF& target) const
{
    if (!source_ || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF onDevice = painter.deviceTransform().mapRect(target);
    // Rounded up and at least 1: 20.3 points at ratio 2 are 40.6 pixels, so 41.
    const QSize pixels(std::max(1, int(std::ceil(onDevice.width()))), std::max(1, int(std::ceil(onDevice.height()))));
    if (!source_->renderer && source_->bitmap.size() == pixels) {
        painter.drawImage(target, source_->bitmap);
        painter.restore();
        return;
    }
    // Scaled or rendered once per pixel size, not on every paint.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    auto& cache = source_->rendered;
    auto found = std::find_if(cache.begin(), cache.end(), [&](const QImage& image) {
        return image.size() == pixels && image.devicePixelRatio() == ratio;
    });
    if (found == cache.end()) {
        QImage made = source_->renderer ? source_->renderer(pixels)
                                        : source_->bitmap.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made.setDevicePixelRatio(ratio);
        cache.push_front(std::move(made));
        // Drops the one made first, however recently it was drawn. Changing the deque invalidates
        // `found`, so it is set again afterwards.
        if (cache.size() > 4)
            cache.pop_back();
        found = cache.begin();
    }
    if (painter.worldTransform().type() <= QTransform::TxTranslate) {
        // From the nearest whole device pixel, a copy; from a fraction of one, a resampling.
        const QPointF corner = onDevice.topLeft();
        // Rounded in pixels, then turned back into points: at ratio 2, a corner at pixel 10.6 goes
        // to 11, which is 5.5 points.
        PixelCache::blit(painter, QPointF(std::round(corner.x()), std::round(corner.y())) / ratio, *found);
    } else {
        painter.drawImage(target, *found);
    }
    painter.restore();
}

} // namespace ui
