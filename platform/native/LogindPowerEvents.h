#pragma once

#include "platform/PowerEvents.h"

#include <QDBusConnection>

namespace platform::native {

// logind's PrepareForSleep: true before the system sleeps, false once it woke. Only the
// owner of logind's bus name is heard.
class LogindPowerEvents final : public PowerEvents {
    Q_OBJECT
public:
    explicit LogindPowerEvents(QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // False when the bus cannot be reached: no notice will come.
    bool isListening() const { return listening_; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    bool listening_ = false;
};

} // namespace platform::native
