#include "ui/Image.h"

#include <QPainter>
#include <cmath>
#include <algorithm>
#include <deque>

namespace ui {

struct Image::Source {
    QSizeF size;
    QImage bitmap;
    Renderer renderer;
    std::deque<QImage> rendered; // the last few pixel sizes asked for, rendered or scaled
};

Image::Image(QImage bitmap)
    : source_(std::make_shared<Source>())
{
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
    const QSize pixels(std::max(1, int(std::ceil(onDevice.width()))), std::max(1, int(std::ceil(onDevice.height()))));
    if (!source_->renderer && source_->bitmap.size() == pixels) {
        painter.drawImage(target, source_->bitmap);
        painter.restore();
        return;
    }
    // Scaled or rendered once per pixel size, not on every paint.
    auto& cache = source_->rendered;
    auto found = std::find_if(cache.begin(), cache.end(), [&](const QImage& image) { return image.size() == pixels; });
    if (found == cache.end()) {
        cache.push_front(source_->renderer
                             ? source_->renderer(pixels)
                             : source_->bitmap.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (cache.size() > 4)
            cache.pop_back();
        found = cache.begin();
    }
    painter.drawImage(target, *found);
    painter.restore();
}

} // namespace ui
