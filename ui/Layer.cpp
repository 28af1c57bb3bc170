#include "ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {
namespace {

// Three box blurs in a row come close to a Gaussian.
void boxBlur(std::vector<float>& values, int width, int height, int radius)
{
    if (radius < 1)
        return;
    std::vector<float> line;
    const auto pass = [&](int count, int length, auto at) {
        line.resize(length);
        for (int c = 0; c < count; ++c) {
            for (int i = 0; i < length; ++i)
                line[i] = at(c, i);
            double sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < length) ? line[i] : 0;
            for (int i = 0; i < length; ++i) {
                at(c, i) = float(sum / (2 * radius + 1));
                const int out = i - radius, in = i + radius + 1;
                sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [&](int y, int x) -> float& { return values[size_t(y) * width + x]; });
        pass(width, height, [&](int x, int y) -> float& { return values[size_t(y) * width + x]; });
    }
}

} // namespace

Layer::Layer(QPainter& target, const QRectF& bounds)
    : target_(target)
{
    ratio_ = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    QRectF area = target.worldTransform().mapRect(bounds);
    if (target.hasClipping())
        area &= target.worldTransform().mapRect(target.clipBoundingRect());
    const QRectF scaled(area.x() * ratio_, area.y() * ratio_, area.width() * ratio_, area.height() * ratio_);
    pixels_ = scaled.toAlignedRect();
    pixels_.setSize(pixels_.size().expandedTo(QSize(1, 1)).boundedTo(QSize(8192, 8192)));
    image_ = QImage(pixels_.size(), QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    image_.setDevicePixelRatio(ratio_);
    painter_.begin(&image_);
    painter_.setRenderHints(target.renderHints());
    painter_.setWorldTransform(target.worldTransform()
                               * QTransform::fromTranslate(-pixels_.x() / ratio_, -pixels_.y() / ratio_));
}

void Layer::combine(Layer& other, QPainter::CompositionMode mode)
{
    other.painter_.end();
    painter_.save();
    painter_.resetTransform();
    painter_.setCompositionMode(mode);
    painter_.drawImage(QPointF(0, 0), other.image_);
    painter_.restore();
}

QImage Layer::silhouette(const QColor& color, double blur)
{
    if (painter_.isActive())
        painter_.end();
    const int width = image_.width(), height = image_.height();
    std::vector<float> alpha(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * width + x] = qAlpha(row[x]) / 255.0f;
    }
    const double sigma = blur / 2 * ratio_;
    boxBlur(alpha, width, height, int(std::round((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    QImage result(image_.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(ratio_);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a = std::clamp(double(alpha[size_t(y) * width + x]) * color.alphaF(), 0.0, 1.0);
            row[x] = qRgba(int(std::round(color.red() * a)), int(std::round(color.green() * a)),
                           int(std::round(color.blue() * a)), int(std::round(255 * a)));
        }
    }
    return result;
}

void Layer::composite(double opacity, QPainter::CompositionMode mode)
{
    if (painter_.isActive())
        painter_.end();
    target_.save();
    target_.resetTransform();
    target_.setOpacity(target_.opacity() * opacity);
    target_.setCompositionMode(mode);
    target_.drawImage(QPointF(pixels_.x() / ratio_, pixels_.y() / ratio_), image_);
    target_.restore();
}

void Layer::composite(const QImage& picture, QPointF offset)
{
    target_.save();
    target_.resetTransform();
    target_.drawImage(QPointF(pixels_.x() / ratio_, pixels_.y() / ratio_) + offset, picture);
    target_.restore();
}

} // namespace ui
