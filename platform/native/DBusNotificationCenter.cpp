/*
 * Turns notifications into Notify calls on the session bus, and the ActionInvoked signals that
 * come back into clicked. The two directions meet in serverIds_: post() files the server's number
 * under the notification's identifier once the reply is in, and actionInvoked() searches the same
 * table by number to find the identifier. A change of service owner empties the table, so a click
 * on an earlier notification then matches nothing. Both coroutines hand a bus error back in their
 * result.
 */
#include "platform/native/DBusNotificationCenter.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace platform::native {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");
const QString applicationName = QStringLiteral("tallomar");

QString fileUri(const QString& path)
{
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QDBusMessage methodCall(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

// The watcher is built from bus_, not from the moved-from parameter, so bus_ must stay declared
// before ownerWatcher_.
DBusNotificationCenter::DBusNotificationCenter(QDBusConnection sessionBus, QObject* parent)
    : NotificationCenter(parent),
      bus_(std::move(sessionBus)),
      ownerWatcher_(service, bus_, QDBusServiceWatcher::WatchForOwnerChange)
{
    // A new server numbers its notifications afresh: our old ids would name someone else's.
    connect(&ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { serverIds_.clear(); });
    // Naming the service makes the bus library drop the signal from any sender but its owner.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
}

QCoro::Task<NotificationCenter::Permission> DBusNotificationCenter::requestPermission()
{
    const QDBusMessage reply = co_await bus_.asyncCall(methodCall(QStringLiteral("GetServerInformation")));
    if (reply.type() == QDBusMessage::ErrorMessage)
        co_return Permission{Permission::Answer::failed, reply.errorMessage()};
    co_return Permission{Permission::Answer::granted, {}};
}

QCoro::Task<std::optional<QString>> DBusNotificationCenter::post(Notification notification)
{
    QVariantMap hints{{QStringLiteral("desktop-entry"), applicationName}};
    if (!notification.picturePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), fileUri(notification.picturePath));
    if (notification.defaultSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // 0 asks for a new notification. If the server answered 7 for this identifier, the next post
    // sends 7 and replaces that one.
    const uint replacesId = serverIds_.value(notification.identifier, 0);

    // The argument types must add up to Notify's signature, hence qint32 for the timeout; -1
    // leaves the expiry to the server.
    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    // The one action is the click's: a service that draws it as a button sends the same key.
    call << applicationName << replacesId << fileUri(applicationIcon_) << notification.title << notification.body
         << QStringList{defaultAction, notification.actionTitle} << hints << qint32(-1);
    // The object may be destroyed while the coroutine waits, so members are touched afterwards
    // only through this pointer.
    const QPointer<DBusNotificationCenter> self(this);
    const QDBusMessage reply = co_await bus_.asyncCall(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        co_return reply.errorMessage();
    // Checked before toUInt(), which would turn a wrong type into a number without complaint.
    if (reply.arguments().size() != 1 || reply.arguments().constFirst().metaType() != QMetaType::fromType<uint>())
        co_return QStringLiteral("the notification service gave no notification id");
    if (self)
        serverIds_.insert(notification.identifier, reply.arguments().constFirst().toUInt());
    co_return std::nullopt;
}

void DBusNotificationCenter::actionInvoked(uint id, const QString& actionKey)
{
    if (actionKey != defaultAction)
        return;
    // The signal goes to every client of the server: only our own notifications count.
    for (auto it = serverIds_.constBegin(); it != serverIds_.constEnd(); ++it) {
        if (it.value() == id) {
            Q_EMIT clicked(it.key());
            return;
        }
    }
}

} // namespace platform::native
