/*
 * Makes blurred, single-coloured shadows from the alpha of an image. drawOutline() fills the
 * outline into a canvas supplied by PixelCache, whose finishing step hands it to silhouette() for
 * blurring and colouring. The cache key has to name everything that changes those pixels.
 */
#include "ui/Shadows.h"

#include "ui/PixelCache.h"

#include <QDataStream>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>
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
    // Blurs along one axis; `at` maps line and position to a value, so the same code serves rows
    // and columns. The line is copied first because results overwrite the values still needed.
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

QImage Shadows::silhouette(const QImage& coverage, const QColor& color, double blur)
{
    const double ratio = coverage.devicePixelRatio();
    const int width = coverage.width(), height = coverage.height();
    std::vector<float> alpha(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * width + x] = qAlpha(row[x]) / 255.0f;
    }
    const double sigma = blur / 2 * ratio;
    // Three boxes of width w have a variance of (w² - 1) / 4 together; solving for w = 2 × radius
    // + 1 gives this radius. Blur 8 at density 1 means sigma 4 and radius 3.53, rounded to 4.
    boxBlur(alpha, width, height, int(std::round((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    QImage result(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(ratio);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a = std::clamp(double(alpha[size_t(y) * width + x]) * color.alphaF(), 0.0, 1.0);
            // The format is premultiplied, so the colour is scaled by the alpha: at 0.5, red 200
            // is stored as 100.
            row[x] = qRgba(int(std::round(color.red() * a)), int(std::round(color.green() * a)),
                           int(std::round(color.blue() * a)), int(std::round(255 * a)));
        }
    }
    return result;
}


void Shadows::drawOutline(QPainter& painter, const QPainterPath& outline, const QColor& color, double blur,
                          QPointF offset)
{
    // Four sigma of margin, more than the three blur passes can spread, so the shadow is not cut
    // off at the edge.
    const double reach = 2 * blur;
    const QRectF area = outline.boundingRect().adjusted(-reach, -reach, reach, reach);
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        // Taken relative to the area's corner, so a moved outline can find its kept image again.
        // The offset stays out because it only shifts where the pixels land.
        out << outline.translated(-area.topLeft()) << color.rgba() << blur;
    }
    PixelCache::draw(
        painter, area, key, [&](QPainter& canvas) {
            canvas.setRenderHint(QPainter::Antialiasing);
            // Any opaque colour would do, since silhouette() reads only the alpha.
            canvas.fillPath(outline, Qt::black);
        },
        [&](const QImage& coverage) { return silhouette(coverage, color, blur); }, offset);
}

} // namespace ui
