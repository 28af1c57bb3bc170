#include "ui/Layer.h"

#include "ui/PixelCache.h"
#include "ui/Shadows.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <memory>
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

// Where a path covers a layer only partly or not at all, with how much it covers there. Inside
// the path nothing changes, so clipping to a large rounded shape touches only its edges.
class PartialCoverage {
public:
    PartialCoverage(const QPainterPath& path, QSize size, double ratio) : alpha_(size, QImage::Format_Alpha8)
    {
        alpha_.setDevicePixelRatio(ratio);
        alpha_.fill(0);
        QPainter fill(&alpha_);
        fill.setRenderHint(QPainter::Antialiasing);
        fill.fillPath(path, Qt::black);
        fill.end();
        for (int y = 0; y < size.height(); ++y) {
            const uchar* row = alpha_.constScanLine(y);
            for (int x = 0; x < size.width();) {
                if (row[x] == 255) {
                    ++x;
                    continue;
                }
                const int from = x;
                while (x < size.width() && row[x] != 255)
                    ++x;
                runs_.push_back({y, from, x});
            }
        }
    }

    void applyTo(QImage& image) const
    {
        for (const Run& run : runs_) {
            const uchar* alpha = alpha_.constScanLine(run.y);
            QRgb* pixels = reinterpret_cast<QRgb*>(image.scanLine(run.y));
            for (int x = run.from; x < run.to; ++x)
                pixels[x] = alpha[x] == 0 ? 0 : multiplied(pixels[x], alpha[x]);
        }
    }

private:
    struct Run {
        int y, from, to;
    };
    // A premultiplied pixel scaled by a / 255, all four channels at once.
    static QRgb multiplied(QRgb pixel, uint a)
    {
        constexpr quint64 channels = 0x00FF00FF00FF00FFULL;
        quint64 spread = ((quint64(pixel) | (quint64(pixel) << 24)) & channels) * a;
        spread = ((spread + ((spread >> 8) & channels) + 0x0080008000800080ULL) >> 8) & channels;
        return QRgb(spread | (spread >> 24));
    }

    QImage alpha_;
    std::vector<Run> runs_;
};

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
    // Views wholly outside the layer are passed over, as outside a host's repainted area.
    painter_.setClipRect(QRectF(QPointF(), QSizeF(pixels_.size()) / ratio_));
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
    if (painter_.isActive())
        painter_.end();
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << inLayer << image_.size() << ratio_;
    }
    static QCache<QByteArray, PartialCoverage> coverages(32);
    const PartialCoverage* coverage = coverages.object(key);
    if (!coverage) {
        auto made = std::make_unique<PartialCoverage>(inLayer, image_.size(), ratio_);
        coverage = made.get();
        coverages.insert(key, made.release());
    }
    coverage->applyTo(image_);
}

QImage Layer::silhouette(const QColor& color, double blur)
{
    if (painter_.isActive())
        painter_.end();
    // Kept by the pixels it is read off: content that looks the same casts the same shadow.
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << quint64(qHash(QByteArrayView(image_.constBits(), image_.sizeInBytes()))) << image_.size() << ratio_
            << color.rgba() << blur;
    }
    static QCache<QByteArray, QImage> silhouettes(8 * 1024);
    if (const QImage* kept = silhouettes.object(key))
        return *kept;
    QImage made = Shadows::silhouette(image_, color, blur);
    silhouettes.insert(key, new QImage(made), int(std::max<qsizetype>(1, made.sizeInBytes() / 1024)));
    return made;
}

void Layer::composite(double opacity, QPainter::CompositionMode mode)
{
    if (painter_.isActive())
        painter_.end();
    target_.save();
    target_.setOpacity(target_.opacity() * opacity);
    target_.setCompositionMode(mode);
    PixelCache::blit(target_, QPointF(pixels_.x() / ratio_, pixels_.y() / ratio_), image_);
    target_.restore();
}

void Layer::composite(const QImage& picture, QPointF offset)
{
    PixelCache::blit(target_, QPointF(pixels_.x() / ratio_, pixels_.y() / ratio_) + offset, picture);
}

} // namespace ui
