#include "platform/native/LogindPowerEvents.h"

namespace platform::native {

LogindPowerEvents::LogindPowerEvents(QDBusConnection systemBus, QObject* parent) : PowerEvents(parent)
{
    // Naming the service makes the bus library drop the signal from any sender but its owner.
    listening_ = systemBus.isConnected()
        && systemBus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                             "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
}

void LogindPowerEvents::prepareForSleep(bool sleeping)
{
    if (sleeping)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

} // namespace platform::native
