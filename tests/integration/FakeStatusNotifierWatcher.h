#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QThread>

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

    ~HostedStatusNotifierWatcher()
    {
        QDBusConnection::disconnectFromBus(host.name());
        thread.quit();
        thread.wait();
    }
};
