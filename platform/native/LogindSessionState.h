#pragma once

#include "platform/SessionState.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform::native {

// This process's login session as logind keeps it (LockedHint, Active) and, for the lock, as
// the desktop's screen saver tells it too; where logind does not answer, the console is unknown.
//
// Each answer is asked once and then kept: logind's and the screen saver's change signals
// update or forget it, and a service that leaves or comes back is asked again. Only a call that
// got no reply at all is repeated on the next question.
class LogindSessionState final : public QObject, public SessionState {
    Q_OBJECT
public:
    explicit LogindSessionState(QDBusConnection systemBus = QDBusConnection::systemBus(),
                                QDBusConnection sessionBus = QDBusConnection::sessionBus());

    std::optional<bool> isScreenLocked() const override;
    std::optional<bool> isOnConsole() const override;

    // What a service last said, or that it has yet to be asked.
    struct Answer {
        bool known = false;
        std::optional<bool> value;
    };

private Q_SLOTS:
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void screenSaverActiveChanged(bool active);

private:
    std::optional<bool> sessionFlag(const QString& property, Answer& answer) const;
    std::optional<bool> screenSaverActive() const;
    void forgetSession();

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    QDBusServiceWatcher logindWatcher_;
    QDBusServiceWatcher screenSaverWatcher_;
    mutable Answer lockedHint_;
    mutable Answer active_;
    mutable Answer screenSaver_;
};

} // namespace platform::native
