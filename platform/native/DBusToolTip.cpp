/*
 * Marshals a tool tip as one D-Bus structure; the fields go out and come back in the same order,
 * icon name, images, title, text, as (sa(iiay)ss) requires.
 */
#include "platform/native/DBusToolTip.h"

namespace platform::native {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.icon << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.icon >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

} // namespace platform::native
