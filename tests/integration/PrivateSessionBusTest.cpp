// The suites' session bus starts nothing on demand: a service installed on the machine (a
// notification daemon, a keyring, a portal) never answers in place of the one a test starts.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

TEST(PrivateSessionBus, StartsNothingOnDemand)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    ASSERT_TRUE(activatable.isValid());
    EXPECT_EQ(activatable.value().join(' ').toStdString(), "org.freedesktop.DBus");
}
