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

// The device pixels an area touches, at most as many as a layer holds.
QRect pixelsOf(const QRectF& area, double ratio)
{
    QRect pixels = QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio).toAlignedRect();
    pixels.setSize(pixels.size().expandedTo(QSize(1, 1)).boundedTo(QSize(8192, 8192)));
    return pixels;
}

// Where a path covers the pixels of its outline only partly or not at all, with how much it
// covers there. Inside the path nothing changes, so clipping to a large rounded shape touches
// only its edges; kept for the whole path, it serves a layer over any part of it.
class PartialCoverage {
public:
    // `path` with its outline's top-left pixel at the origin.
    PartialCoverage(const QPainterPath& path, QSize size, double ratio)
        : alpha_(size, QImage::Format_Alpha8), rowRuns_(size_t(size.height()) + 1, 0)
    {
        alpha_.setDevicePixelRatio(ratio);
        alpha_.fill(0);
        QPainter fill(&alpha_);
        fill.setRenderHint(QPainter::Antialiasing);
        fill.fillPath(path, Qt::black);
        fill.end();
        for (int y = 0; y < alpha_.height(); ++y) {
            const uchar* row = alpha_.constScanLine(y);
            for (int x = 0; x < alpha_.width();) {
                if (row[x] == 255) {
                    ++x;
                    continue;
                }
                const int from = x;
                while (x < alpha_.width() && row[x] != 255)
                    ++x;
                runs_.push_back({from, x});
            }
            rowRuns_[size_t(y) + 1] = runs_.size();
        }
    }

    // Applies the coverage to `image`, whose top-left pixel stands at `corner` of the outline's.
    void applyTo(QImage& image, QPoint corner) const
    {
        const int shift = -corner.x();
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const int pathY = corner.y() + y;
            if (pathY < 0 || pathY >= alpha_.height()) {
                std::fill(row, row + image.width(), 0);
                continue;
            }
            // Left and right of the outline nothing is covered.
            std::fill(row, row + std::clamp(shift, 0, image.width()), 0);
            std::fill(row + std::clamp(shift + alpha_.width(), 0, image.width()), row + image.width(), 0);
            const uchar* alpha = alpha_.constScanLine(pathY);
            for (size_t i = rowRuns_[size_t(pathY)]; i < rowRuns_[size_t(pathY) + 1]; ++i) {
                const int from = std::max(runs_[i].from + shift, 0), to = std::min(runs_[i].to + shift, image.width());
                for (int x = from; x < to; ++x)
                    row[x] = alpha[x - shift] == 0 ? 0 : multiplied(row[x], alpha[x - shift]);
            }
        }
    }

private:
    struct Run {
        int from, to;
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
    std::vector<size_t> rowRuns_; // where each row's runs begin, and the last row's end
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

Layer::Layer(QPainter& target, const QRectF& bounds, double beyondClip)
    : target_(target)
{
    ratio_ = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    QRectF area = target.worldTransform().mapRect(bounds);
    if (target.hasClipping())
        area &= target.worldTransform().mapRect(
            target.clipBoundingRect().adjusted(-beyondClip, -beyondClip, beyondClip, beyondClip));
    pixels_ = pixelsOf(area, ratio_);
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
    // Kept by the path from its outline's top-left pixel, so that a clip moved by whole pixels
    // finds it again.
    const QPainterPath onTarget = target_.worldTransform().map(path);
    const QRect outline = pixelsOf(onTarget.controlPointRect(), ratio_);
    const QPainterPath atOrigin = onTarget.translated(-QPointF(outline.topLeft()) / ratio_);
    if (painter_.isActive())
        painter_.end();
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << atOrigin << outline.size() << ratio_;
    }
    static QCache<QByteArray, PartialCoverage> coverages(32);
    const PartialCoverage* coverage = coverages.object(key);
    if (!coverage) {
        auto made = std::make_unique<PartialCoverage>(atOrigin, outline.size(), ratio_);
        coverage = made.get();
        coverages.insert(key, made.release());
    }
    coverage->applyTo(image_, pixels_.topLeft() - outline.topLeft());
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
