#include "platform/native/PortalReduceMotion.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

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

// Answers from a thread of its own: the reads block the calling thread.
struct Portal {
    QThread thread;
    FakeSettings settings;
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");

    explicit Portal(QVariantMap values, bool hasReadOne = true)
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
    ~Portal()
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

const QString reduced = "org.freedesktop.appearance reduced-motion";
const QString animations = "org.gnome.desktop.interface enable-animations";

} // namespace

TEST(PortalReduceMotion, ReadsTheDesktopSetting)
{
    EXPECT_FALSE(platform::native::PortalReduceMotion().isOn()) << "no portal on this bus";

    struct Case {
        const char* name;
        QVariantMap values;
        bool hasReadOne;
        bool on;
    };
    const Case cases[] = {
        {"appearance asks to reduce", {{reduced, 1u}}, true, true},
        {"appearance wins over GNOME", {{reduced, 0u}, {animations, false}}, true, false},
        {"GNOME animations off", {{animations, false}}, true, true},
        {"GNOME animations on", {{animations, true}}, true, false},
        {"an older portal without ReadOne", {{animations, false}}, false, true},
        {"a value of the wrong type", {{reduced, QString("1")}}, true, false},
    };
    for (const Case& c : cases) {
        Portal portal(c.values, c.hasReadOne);
        EXPECT_EQ(platform::native::PortalReduceMotion().isOn(), c.on) << c.name;
    }
}

TEST(PortalReduceMotion, FollowsChanges)
{
    Portal portal({{reduced, 0u}});
    platform::native::PortalReduceMotion reduceMotion;
    EXPECT_FALSE(reduceMotion.isOn());
    portal.change("org.freedesktop.appearance", "reduced-motion", 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reduceMotion.isOn(); }, 2000));
    portal.change("org.freedesktop.appearance", "reduced-motion", 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reduceMotion.isOn(); }, 2000));
}

#include "PortalReduceMotionTest.moc"
