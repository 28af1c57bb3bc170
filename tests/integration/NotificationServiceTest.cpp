/*
 * Drives the D-Bus notification backend, and the notifier built on it, against a fake server on
 * the session bus. The fixture gives that server a connection and a thread of its own, so it can
 * answer while the test's thread waits. Posts travel through the backend into the server's record
 * of calls, which the tests read back as a copy. Clicks go the other way, as ActionInvoked signals
 * whose sending connection matters as much as their id and key.
 */
#include "platform/Defaults.h"
#include "platform/native/DBusNotificationCenter.h"
#include "support/AwaitTask.h"
#include "tallomar/app/Notifier.h"
#include "tallomar/core/Assets.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using platform::NotificationCenter;
using platform::native::DBusNotificationCenter;

namespace {

// Names the bus service and, in the signals built below, the interface as well.
const QString service = "org.freedesktop.Notifications";
const QString path = "/org/freedesktop/Notifications";

// The first eight fields follow the order of Notify's arguments, which the aggregate
// initialisation in handleMessage depends on.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    // Not an argument of the call but the id the server replied with, which a later click has to
    // name.
    uint answeredId = 0;
};

// A notification server as far as the backend speaks to it, answering from a thread of its own.
class FakeNotificationServer final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Runs on the server's thread while a test may be reading calls() on its own.
        QMutexLocker lock(&mutex_);
        if (message.member() == "GetServerInformation") {
            connection.send(message.createReply({QString("fake"), QString("tests"), QString("1"), QString("1.2")}));
            return true;
        }
        // The signature guarantees the eight arguments indexed below and their types. Returning
        // false tells QtDBus that the message was not handled.
        if (message.member() != "Notify" || message.signature() != "susssasa{sv}i")
            return false;
        const QVariantList a = message.arguments();
        NotifyCall call{a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                        a[5].toStringList(), qdbus_cast<QVariantMap>(a[6]), a[7].toInt(), 0};
        // A replacement keeps the id it names, and anything else takes the next one: posting "a",
        // "a" and "b" in turn is answered with 1, 1 and 2.
        call.answeredId = call.replacesId != 0 ? call.replacesId : ++lastId_;
        // Recorded before the reply goes out, so a test whose post has been answered finds it in
        // calls().
        calls_.push_back(call);
        connection.send(message.createReply(call.answeredId));
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

    std::vector<NotifyCall> calls()
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

private:
    QMutex mutex_;
    uint lastId_ = 0;
    std::vector<NotifyCall> calls_;
};

bool waitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Asked once more, so a condition met in the last round before the deadline still counts.
    return done();
}

// Our own round trip is answered after every signal the bus routed to us before it; then
// those signals are delivered.
void deliverWhatReachedUs()
{
    QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
    QCoreApplication::processEvents();
}

// Only builds the signal; the connection that sends it decides who the bus names as its sender.
QDBusMessage actionInvoked(uint id, const QString& action)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, service, "ActionInvoked");
    signal << id << action;
    return signal;
}

struct NotificationBus : ::testing::Test {
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notification-server");
    FakeNotificationServer server;
    QThread thread;

    void SetUp() override
    {
        ASSERT_TRUE(owner.isConnected()) << "needs a session bus (scripts/test starts one)";
        // Calls are delivered on the thread the object lives in, so the move has to come before
        // the object is registered.
        server.moveToThread(&thread);
        thread.start();
        ASSERT_TRUE(owner.registerService(service));
        ASSERT_TRUE(owner.registerVirtualObject(path, &server));
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(owner.name());
        thread.quit();
        // The thread has to be finished before the fixture's members are destroyed, as a QThread
        // must not be destroyed while running.
        thread.wait();
    }

    // Waits for the post to finish: empty when it went through, a value when it failed.
    std::optional<QString> post(NotificationCenter& center, const QString& identifier, const QString& picture = {})
    {
        return testsupport::awaitTask(center.post({identifier, "title " + identifier, "body", picture, true}));
    }
};

} // namespace

TEST_F(NotificationBus, PostsReplaceByIdentifierWithThePictureAndTheDefaultAction)
{
    DBusNotificationCenter center;
    center.setApplicationIcon("/opt/mis apps/tallomar.svg");
    EXPECT_EQ(testsupport::awaitTask(center.requestPermission()).answer,
              NotificationCenter::Permission::Answer::granted);

    EXPECT_EQ(post(center, "a", "/tmp/picture one.png"), std::nullopt);
    EXPECT_EQ(post(center, "a"), std::nullopt);
    EXPECT_EQ(post(center, "b"), std::nullopt);

    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].appName, "tallomar");
    // Named by its entry and icon, as a service lists and draws the application.
    EXPECT_EQ(calls[0].appIcon, "file:///opt/mis%20apps/tallomar.svg");
    EXPECT_EQ(calls[0].hints.value("desktop-entry").toString(), "tallomar");
    EXPECT_EQ(calls[0].replacesId, 0u);
    EXPECT_EQ(calls[0].summary, "title a");
    EXPECT_EQ(calls[0].body, "body");
    // Actions are a flat list of key and label pairs; "default" is the key for a click on the
    // notification itself.
    EXPECT_EQ(calls[0].actions, (QStringList{"default", ""}));
    // Leaves the time on screen to the server.
    EXPECT_EQ(calls[0].expireTimeout, -1);
    EXPECT_EQ(calls[0].hints.value("image-path").toString(), "file:///tmp/picture%20one.png");
    EXPECT_EQ(calls[0].hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_EQ(calls[1].replacesId, calls[0].answeredId);
    // A replacement posted without a picture does not inherit the earlier one's.
    EXPECT_FALSE(calls[1].hints.contains("image-path"));
    EXPECT_EQ(calls[2].replacesId, 0u);
}

TEST_F(NotificationBus, WithoutAServiceThereIsNoPermissionAndNoPost)
{
    // Gives up only the name; with no owner for it, both the permission request and the post have
    // to fail.
    ASSERT_TRUE(owner.unregisterService(service));
    DBusNotificationCenter center;
    const auto permission = testsupport::awaitTask(center.requestPermission());
    EXPECT_EQ(permission.answer, NotificationCenter::Permission::Answer::failed);
    EXPECT_FALSE(permission.error.isEmpty());
    EXPECT_NE(post(center, "a"), std::nullopt);
}

TEST_F(NotificationBus, ClicksCountOnlyFromTheServiceAndForOurOwnNotifications)
{
    DBusNotificationCenter center;
    ASSERT_EQ(post(center, "ours"), std::nullopt);
    const uint ours = server.calls().back().answeredId;
    QSignalSpy clicks(&center, &NotificationCenter::clicked);

    // The impostor's click goes first; its round trip makes sure the bus routed it before
    // the service's own signals follow.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "impostor");
    // Carries the right id and the right key, so the sender alone can rule it out.
    ASSERT_TRUE(impostor.send(actionInvoked(ours, "default")));
    ASSERT_TRUE(impostor.interface()->isServiceRegistered(service).value());
    ASSERT_TRUE(owner.send(actionInvoked(ours + 100, "default"))); // another client's notification
    ASSERT_TRUE(owner.send(actionInvoked(ours, "other")));
    // The one click that counts. Signals from one connection arrive in order, so the two before it
    // have been delivered by the time it is.
    ASSERT_TRUE(owner.send(actionInvoked(ours, "default")));
    ASSERT_TRUE(clicks.wait(5000));
    // Lets a wrongly accepted click show up before the count is checked.
    deliverWhatReachedUs();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), "ours");

    // A restarted server numbers afresh: its id that equals ours is someone else's.
    QDBusConnection::disconnectFromBus(impostor.name());
    // The name has to be free before the successor can register it.
    ASSERT_TRUE(owner.unregisterService(service));
    QDBusConnection successor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "successor");
    ASSERT_TRUE(successor.registerService(service));
    // Sent by the name's rightful owner with a matching id and key, so only the change of owner
    // marks it as stale.
    ASSERT_TRUE(successor.send(actionInvoked(ours, "default")));
    ASSERT_TRUE(successor.interface()->isServiceRegistered(service).value());
    deliverWhatReachedUs();
    EXPECT_EQ(clicks.count(), 1);
    QDBusConnection::disconnectFromBus(successor.name());
}

TEST_F(NotificationBus, PayoutAndExpiryNoticesReachTheServiceAndTheirClicksComeBack)
{
    // The default is process-wide, so it is put back once both notices have arrived. Their texts
    // are expected in Spanish even under an English default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    platform::Defaults defaults(dir.filePath("defaults.json"));
    DBusNotificationCenter center;
    tallomar::Assets assets(TALLOMAR_RESOURCES);
    tallomar::Notifier notifier(center, defaults, assets, dir.path());
    int reconnects = 0;
    QStringList opened;
    notifier.onReconnect = [&] { ++reconnects; };
    notifier.openDashboard = [&](const QString& page) { opened << page; };

    notifier.reachedPayout(true);
    notifier.sessionExpiring(3);
    ASSERT_TRUE(waitUntil([&] { return server.calls().size() == 2; }));
    QLocale::setDefault(QLocale::system());

    const auto calls = server.calls();
    // Picked by title, so the test does not depend on which notice reaches the server first.
    const auto payout = calls[0].summary == "Ya puedes retirar" ? calls[0] : calls[1];
    const auto expiry = calls[0].summary == "Ya puedes retirar" ? calls[1] : calls[0];
    EXPECT_EQ(payout.body, "Tienes US$10.00. Haz clic para ir a Retiros.");
    // Turned back from a URL into a path, to check that the picture is a real file under the
    // directory given to the notifier.
    const QString picture = QUrl(payout.hints.value("image-path").toString()).toLocalFile();
    EXPECT_TRUE(picture.startsWith(dir.path()));
    EXPECT_TRUE(QFileInfo(picture).isFile());
    EXPECT_EQ(expiry.summary, "Tu Mac se desconecta en 3 días");
    EXPECT_EQ(expiry.body, "Haz clic para reconectarla y seguir ganando.");
    EXPECT_FALSE(expiry.hints.contains("image-path"));
    // A service that closes a notification on a click offers the reconnection as a button,
    // which answers with the click's own key.
    EXPECT_EQ(expiry.actions, (QStringList{"default", "Reconectar"}));
    EXPECT_EQ(payout.actions, (QStringList{"default", ""}));

    // The expiry's click goes first on the same connection, so once the payout's page has opened
    // the reconnection has been counted too.
    ASSERT_TRUE(owner.send(actionInvoked(expiry.answeredId, "default")));
    ASSERT_TRUE(owner.send(actionInvoked(payout.answeredId, "default")));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(reconnects, 1);
    // Exactly one page: the expiry's click reconnects without opening the dashboard.
    EXPECT_EQ(opened, QStringList{"/payouts"});
}
