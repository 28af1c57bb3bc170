#pragma once

#include "platform/native/DBusImage.h"
#include "platform/native/DBusMenuLayoutItem.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QThread>
#include <optional>

inline const QString statusNotifierWatcherService = "org.kde.StatusNotifierWatcher";

// The desktop's StatusNotifierWatcher, with a host registered, as far as a tray item asks it.
class FakeStatusNotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        // The item names its bus name or its object path; either way it is the sender's.
        Q_EMIT itemRegistered(service.startsWith('/') ? message().service() : service);
    }

Q_SIGNALS:
    void itemRegistered(const QString& service);
};

// Counts a bus signal it is connected to, as a tray hears that an item's menu changed.
class BusSignalCounter final : public QObject {
    Q_OBJECT
public:
    int count = 0;

public Q_SLOTS:
    void heard() { ++count; }
};

// The watcher on a bus connection of its own, answering from a thread of its own: a tray
// item's questions block the main thread. Qt decides once per process whether a tray item
// uses it, at the first item made, so every suite that makes one runs under it.
struct HostedStatusNotifierWatcher {
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-tray-host");
    FakeStatusNotifierWatcher watcher;
    QThread thread;

    // False without a session bus.
    bool start()
    {
        watcher.moveToThread(&thread);
        thread.start();
        return host.isConnected()
            && host.registerObject("/StatusNotifierWatcher", &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
            && host.registerService(statusNotifierWatcherService);
    }

    // As the tray's host asks an item: answered on the caller's thread while its event loop runs.
    QDBusMessage call(const QString& item, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(item, path, interface, method);
        message.setArguments(arguments);
        return host.call(message, QDBus::BlockWithGui);
    }

    QVariant itemProperty(const QString& item, const QString& name)
    {
        const QDBusMessage reply = call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                        {QStringLiteral("org.kde.StatusNotifierItem"), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // A click on the item, its answer not awaited: the caller sees when it comes.
    QDBusPendingCall click(const QString& item, const QString& method)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method);
        message << 10 << 10;
        return host.asyncCall(message);
    }

    // The menu the item publishes, read whole as a tray reads it before showing it.
    std::optional<platform::native::DBusMenuLayoutItem> menuLayout(const QString& item)
    {
        const QString path = qdbus_cast<QDBusObjectPath>(itemProperty(item, "Menu")).path();
        if (path.isEmpty())
            return std::nullopt;
        const QDBusMessage reply =
            call(item, path, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return std::nullopt;
        return qdbus_cast<platform::native::DBusMenuLayoutItem>(reply.arguments().at(1));
    }

    ~HostedStatusNotifierWatcher()
    {
        QDBusConnection::disconnectFromBus(host.name());
        thread.quit();
        thread.wait();
    }
};
