/*
 * Converts between QImage and the pixel layout sent over D-Bus, and marshals the result. Pixels
 * are packed row after row without padding, so both directions go through QImage's scan lines,
 * whose stride belongs to the image.
 */
#include "platform/native/DBusImage.h"

#include <QtEndian>

namespace platform::native {

DBusImage DBusImage::fromImage(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    DBusImage converted{argb.width(), argb.height(), {}};
    // Widened before multiplying, so that a large picture does not overflow int.
    converted.pixels.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(converted.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        // Half-opaque red, 0x80FF0000, leaves as the bytes 80 FF 00 00 on any host.
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return converted;
}

QImage DBusImage::toImage() const
{
    // The sizes come from the sender, so the byte count must match exactly before the loop reads:
    // 22 by 22 needs 1936 bytes.
    if (width <= 0 || height <= 0 || pixels.size() != qsizetype(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const quint32*>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qFromBigEndian(*in++);
    }
    return image;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

} // namespace platform::native
