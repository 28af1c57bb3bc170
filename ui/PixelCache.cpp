#include "ui/PixelCache.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ui {
namespace {

// Sixteen megabytes of pixels, counted in kilobytes.
constexpr int keptKilobytes = 16 * 1024;

// A kept drawing and the parts of it that hold anything. The outline of a large shape is
// mostly empty inside; copying only its edges saves copying the emptiness on every paint.
struct Kept {
    QImage image;
    std::vector<QRect> pieces;
};

QCache<QByteArray, Kept>& kept()
{
    static QCache<QByteArray, Kept> drawings(keptKilobytes);
    return drawings;
}

// Drawings asked for once. A drawing is kept from its second paint on, so one that changes on
// every frame (a bar that grows) does not crowd out the others.
QCache<QByteArray, bool>& seen()
{
    static QCache<QByteArray, bool> keys(512);
    return keys;
}

// The non-empty stretches of each band of rows. Gaps narrower than a band are kept, so a
// filled shape is copied in a few large pieces rather than many small ones.
std::vector<QRect> nonEmptyPieces(const QImage& image)
{
    constexpr int band = 64;
    std::vector<QRect> pieces;
    for (int top = 0; top < image.height(); top += band) {
        const int bottom = std::min(top + band, image.height());
        std::vector<bool> used(size_t(image.width()), false);
        for (int y = top; y < bottom; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) != 0)
                    used[size_t(x)] = true;
        }
        for (int x = 0; x < image.width();) {
            if (!used[size_t(x)]) {
                ++x;
                continue;
            }
            const int from = x;
            int gap = 0;
            for (; x < image.width() && gap < band; ++x)
                gap = used[size_t(x)] ? 0 : gap + 1;
            pieces.emplace_back(from, top, x - gap - from, bottom - top);
        }
    }
    return pieces;
}

} // namespace

bool PixelCache::canKeep(const QPainter& painter)
{
    return painter.worldTransform().type() <= QTransform::TxTranslate
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

void PixelCache::draw(QPainter& painter, const QRectF& area, const QByteArray& key, const Render& render,
                      const Finish& finish, QPointF offset)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPointF device = painter.worldTransform().map(area.topLeft()) * ratio;
    const QPointF pixel(std::floor(device.x()), std::floor(device.y()));
    const QPointF fraction = device - pixel;
    const QPointF corner = pixel / ratio + offset;

    QByteArray fullKey = key;
    {
        QDataStream out(&fullKey, QIODevice::Append);
        out << ratio << fraction << area.size();
    }
    if (const Kept* found = kept().object(fullKey)) {
        for (const QRect& piece : found->pieces)
            blit(painter, corner, found->image, piece);
        return;
    }
    // Drawn through an image even when it is not kept, so that a drawing looks the same
    // whether or not it was kept.
    const bool askedBefore = seen().remove(fullKey);
    if (!askedBefore)
        seen().insert(fullKey, new bool(true));
    const QSize size(int(std::ceil(area.width() * ratio + fraction.x())) + 1,
                     int(std::ceil(area.height() * ratio + fraction.y())) + 1);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    {
        QPainter onCanvas(&canvas);
        onCanvas.setRenderHints(painter.renderHints());
        onCanvas.translate(fraction / ratio - area.topLeft());
        render(onCanvas);
    }
    auto made = std::make_unique<Kept>();
    made->image = finish ? finish(canvas) : canvas;
    made->pieces = nonEmptyPieces(made->image);
    for (const QRect& piece : made->pieces)
        blit(painter, corner, made->image, piece);
    // One drawing may not crowd out the rest.
    const qsizetype kilobytes = std::max<qsizetype>(1, made->image.sizeInBytes() / 1024);
    if (askedBefore && kilobytes <= keptKilobytes / 4)
        kept().insert(fullKey, made.release(), int(kilobytes));
}

void PixelCache::blit(QPainter& painter, QPointF corner, const QImage& image, const QRect& piece)
{
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (piece.isNull())
        painter.drawImage(corner, image);
    else
        painter.drawImage(corner + QPointF(piece.topLeft()) / image.devicePixelRatio(), image, piece);
    painter.restore();
}

} // namespace ui
