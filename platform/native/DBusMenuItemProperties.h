#pragma once

#include <QDBusArgument>
#include <QMetaType>
#include <QVariantMap>

namespace platform::native {

// A row of an exported menu by its properties alone, (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);

} // namespace platform::native

Q_DECLARE_METATYPE(platform::native::DBusMenuItemProperties)
