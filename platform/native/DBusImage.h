#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>

namespace platform::native {

// A picture as trays read it over the bus, (iiay): its size, then its pixels as ARGB32 in
// network byte order, unpremultiplied.
struct DBusImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;

    static DBusImage fromImage(const QImage& image);
    QImage toImage() const;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image);

} // namespace platform::native

Q_DECLARE_METATYPE(platform::native::DBusImage)
