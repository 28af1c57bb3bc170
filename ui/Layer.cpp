#include "ui/Layer.h"

#include "ui/Shadows.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {
namespace {

// Images of finished layers, most recent last; a frame's layers take them again.
std::vector<QImage>& spareImages()
{
    static std::vector<QImage> spare;
    return spare;
}

QImage takeImage(QSize size)
{
    auto& spare = spareImages();
    for (auto image = spare.rbegin(); image != spare.rend(); ++image) {
        if (image->size() == size) {
            QImage found = std::move(*image);
            spare.erase(std::next(image).base());
            return found;
        }
    }
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}

void giveBack(QImage image)
{
    constexpr size_t kept = 8;
    auto& spare = spareImages();
    spare.push_back(std::move(image));
    if (spare.size() > kept)
        spare.erase(spare.begin());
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
    image_ = takeImage(pixels_.size());
    image_.fill(Qt::transparent);
    image_.setDevicePixelRatio(ratio_);
    painter_.begin(&image_);
    painter_.setRenderHints(target.renderHints());
    painter_.setWorldTransform(target.worldTransform()
                               * QTransform::fromTranslate(-pixels_.x() / ratio_, -pixels_.y() / ratio_));
}

Layer::~Layer()
{
    if (painter_.isActive())
        painter_.end();
    giveBack(std::move(image_));
}

void Layer::combine(Layer& other, QPainter::CompositionMode mode)
{
    if (other.painter_.isActive())
        other.painter_.end();
    painter_.save();
    painter_.resetTransform();
    painter_.setCompositionMode(mode);
    painter_.drawImage(QPointF(0, 0), other.image_);
    painter_.restore();
}

void Layer::clipTo(const QPainterPath& path)
{
    const QPainterPath inLayer = painter_.worldTransform().map(path);
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << inLayer << image_.size() << ratio_;
    }
    static QCache<QByteArray, QImage> coverages(32);
    QImage* coverage = coverages.object(key);
    if (!coverage) {
        coverage = new QImage(image_.size(), QImage::Format_ARGB32_Premultiplied);
        coverage->setDevicePixelRatio(ratio_);
        coverage->fill(Qt::transparent);
        QPainter fill(coverage);
        fill.setRenderHint(QPainter::Antialiasing);
        fill.fillPath(inLayer, Qt::black);
        fill.end();
        coverages.insert(key, coverage);
    }
    painter_.save();
    painter_.resetTransform();
    painter_.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter_.drawImage(QPointF(0, 0), *coverage);
    painter_.restore();
}

QImage Layer::silhouette(const QColor& color, double blur)
{
    if (painter_.isActive())
        painter_.end();
    return Shadows::silhouette(image_, color, blur);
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
