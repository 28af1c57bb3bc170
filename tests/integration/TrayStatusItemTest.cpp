#include "platform/native/TrayStatusItem.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QImage>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using platform::StatusItem;
using platform::native::TrayStatusItem;

namespace {

const QString watcherService = "org.kde.StatusNotifierWatcher";

// The desktop's StatusNotifierWatcher, with a host registered, as far as a tray item asks it.
// It answers from a thread of its own: the item's questions block the main thread.
class FakeWatcher final : public QObject, protected QDBusContext {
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

struct Tray : ::testing::Test {
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-tray-host");
    FakeWatcher watcher;
    QThread thread;

    void SetUp() override
    {
        ASSERT_TRUE(host.isConnected()) << "needs a session bus (scripts/test starts one)";
        watcher.moveToThread(&thread);
        thread.start();
        ASSERT_TRUE(host.registerObject("/StatusNotifierWatcher", &watcher,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(host.registerService(watcherService));
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(host.name());
        thread.quit();
        thread.wait();
    }

    // What the host sends when the user clicks the item on the panel.
    void hostCalls(const QString& item, const QString& method)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(item, "/StatusNotifierItem",
                                                           "org.kde.StatusNotifierItem", method);
        call << 10 << 10;
        // Blocking with the event loop running: the item answers on this thread.
        const QDBusMessage reply = host.call(call, QDBus::BlockWithGui);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
};

} // namespace

TEST_F(Tray, TheItemRegistersWithTheWatcherAndReportsTheHostsClicks)
{
    TrayStatusItem item;
    std::vector<StatusItem::Click> clicks;
    item.onClick = [&](StatusItem::Click click) { clicks.push_back(click); };
    // Heard on this thread, in order.
    QStringList registered;
    QObject receiver;
    QObject::connect(&watcher, &FakeWatcher::itemRegistered, &receiver,
                     [&](const QString& service) { registered.append(service); }, Qt::QueuedConnection);

    QImage face(22, 22, QImage::Format_ARGB32);
    face.fill(Qt::green);
    item.setImage(face);
    item.setVisible(true);
    EXPECT_TRUE(item.isVisible());
    item.setLength(0);
    item.setLength(220);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !registered.isEmpty(); }, 5000));
    const QString service = registered.first();
    EXPECT_EQ(item.buttonFrame(), std::nullopt) << "a notifier item is not told where it stands";

    hostCalls(service, "Activate");
    hostCalls(service, "ContextMenu");
    item.setEnabled(false);
    hostCalls(service, "Activate");
    EXPECT_EQ(clicks, (std::vector{StatusItem::Click::left, StatusItem::Click::right}));
    EXPECT_EQ(registered.count(), 1);

    // The desktop's tray goes away: nowhere to be shown.
    ASSERT_TRUE(host.unregisterService(watcherService));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item.isVisible(); }, 5000));
}

#include "TrayStatusItemTest.moc"
