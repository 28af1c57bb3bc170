#pragma once

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>

namespace platform::native {

// org.freedesktop.Notifications on the session bus. Each identifier keeps the id the server
// gave its last notification, so a repeat replaces it. Permission is granted when the service
// answers at all: the desktop has no per-application consent to ask for. Notifications name
// the application's desktop entry, "tallomar", and carry its icon once it is set.
class DBusNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    explicit DBusNotificationCenter(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);

    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<std::optional<QString>> post(Notification notification) override;
    // A local file.
    void setApplicationIcon(const QString& path) { applicationIcon_ = path; }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);

private:
    QDBusConnection bus_;
    QDBusServiceWatcher ownerWatcher_;
    QHash<QString, uint> serverIds_; // identifier -> the server's id of its notification
    QString applicationIcon_;
};

} // namespace platform::native
