/*
 * Marshals a menu row as one D-Bus structure; both operators must keep the same field order, id
 * then properties, or the signature (ia{sv}) no longer matches.
 */
#include "platform/native/DBusMenuItemProperties.h"

namespace platform::native {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

} // namespace platform::native
