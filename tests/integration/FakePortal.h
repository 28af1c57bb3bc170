#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

// The portal's settings interface, with the values a test gives it.
class FakeSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QVariantMap values; // "group key" → value
    bool hasReadOne = true;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, "no ReadOne");
            return {};
        }
        return QDBusVariant(lookUp(group, key));
    }
    QDBusVariant Read(const QString& group, const QString& key)
    {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(lookUp(group, key))));
    }

Q_SIGNALS:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QVariant lookUp(const QString& group, const QString& key)
    {
        const QVariant value = values.value(group + " " + key);
        if (!value.isValid())
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting");
        return value.isValid() ? value : QVariant(0u);
    }
};

// The settings portal on the session bus, answering from a thread of its own: the reads
// block the calling thread.
struct FakePortal {
    QThread thread;
    FakeSettings settings;
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");

    explicit FakePortal(QVariantMap values, bool hasReadOne = true)
    {
        settings.values = std::move(values);
        settings.hasReadOne = hasReadOne;
        // Registered first: exporting its signals gives the object a child, which moves with it.
        connection.registerObject("/org/freedesktop/portal/desktop", &settings,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        connection.registerService("org.freedesktop.portal.Desktop");
        thread.start();
        settings.moveToThread(&thread);
    }
    ~FakePortal()
    {
        // Back to the main thread, where it is destroyed.
        QThread* main = QThread::currentThread();
        QMetaObject::invokeMethod(&settings, [&] { settings.moveToThread(main); }, Qt::BlockingQueuedConnection);
        connection.unregisterService("org.freedesktop.portal.Desktop");
        connection.unregisterObject("/org/freedesktop/portal/desktop");
        QDBusConnection::disconnectFromBus("fake-portal");
        thread.quit();
        thread.wait();
    }
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        QMetaObject::invokeMethod(
            &settings, [&] { Q_EMIT settings.SettingChanged(group, key, QDBusVariant(value)); },
            Qt::BlockingQueuedConnection);
    }
};
