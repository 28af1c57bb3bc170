#include "FakeStatusNotifierWatcher.h"
#include "platform/native/TrayStatusItem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using platform::StatusItem;
using platform::native::TrayStatusItem;

namespace {

struct Tray : ::testing::Test {
    HostedStatusNotifierWatcher tray;
    QDBusConnection& host = tray.host;
    FakeStatusNotifierWatcher& watcher = tray.watcher;

    void SetUp() override { ASSERT_TRUE(tray.start()) << "needs a session bus (scripts/test starts one)"; }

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
    QObject::connect(&watcher, &FakeStatusNotifierWatcher::itemRegistered, &receiver,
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
    ASSERT_TRUE(host.unregisterService(statusNotifierWatcherService));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item.isVisible(); }, 5000));
}
