/*
 * Marshals a menu event as one D-Bus structure; both operators walk the four fields in the same
 * order, which fixes the wire signature, so they must change together.
 */
#include "platform/native/DBusMenuEvent.h"

namespace platform::native {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace platform::native
