#pragma once

#include "platform/SessionState.h"

#include <QDBusConnection>

namespace platform::native {

// This process's login session as logind keeps it (LockedHint, Active); where logind does not
// answer, the lock is read from the desktop's screen saver and the console is unknown.
class LogindSessionState final : public SessionState {
public:
    explicit LogindSessionState(QDBusConnection systemBus = QDBusConnection::systemBus(),
                                QDBusConnection sessionBus = QDBusConnection::sessionBus());

    std::optional<bool> isScreenLocked() const override;
    std::optional<bool> isOnConsole() const override;

private:
    std::optional<bool> sessionFlag(const QString& property) const;
    std::optional<bool> screenSaverActive() const;

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
};

} // namespace platform::native
