/*
 * Checks the tray item from the panel's side: the tests call it over the session bus, read its
 * menu and pictures, and compare what its callbacks record. The fixture hosts a watcher that hears
 * registrations; other tests use a watcher that withholds its answers, or hold an X selection so
 * that an embedding tray seems present. Calls and callbacks pass through the event loop, so the
 * tests wait for a result, and let the loop run a little longer where nothing more should happen.
 */
#include "FakeStatusNotifierWatcher.h"
#include "HeldSelection.h"
#include "platform/native/TrayStatusItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QImage>
#include <QMutex>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <optional>
#include <gtest/gtest.h>

using platform::MenuItem;
using platform::StatusItem;
using platform::native::DBusImage;
using platform::native::DBusMenuLayoutItem;
using platform::native::TrayStatusItem;

namespace {

// The references host and watcher point into tray, so tray has to be declared before them.
struct Tray : ::testing::Test {
    HostedStatusNotifierWatcher tray;
    QDBusConnection& host = tray.host;
    FakeStatusNotifierWatcher& watcher = tray.watcher;
    // Heard on this thread, in order.
    QStringList registered;
    // Context of the connection made in SetUp. Declared after registered, it is destroyed first,
    // which cuts the connection before the list its lambda writes to is gone.
    QObject receiver;

    void SetUp() override
    {
        ASSERT_TRUE(tray.start()) << "needs a session bus (scripts/test starts one)";
        // Queued, so the lambda runs from the receiver's event loop whichever thread emits, and
        // the list needs no lock.
        QObject::connect(&watcher, &FakeStatusNotifierWatcher::itemRegistered, &receiver,
                         [this](const QString& service) { registered.append(service); }, Qt::QueuedConnection);
    }

    // On show with a face: the bus name the watcher was told.
    QString shown(TrayStatusItem& item, const QImage& face)
    {
        item.setImage(face);
        item.setVisible(true);
        item.setLength(220);
        // An empty result means no registration came within five seconds, which callers assert on.
        // With a name already in the list this returns at once with that one, so it suits an
        // item's first showing in a test.
        if (!QTest::qWaitFor([&] { return !registered.isEmpty(); }, 5000))
            return {};
        return registered.last();
    }

    // What the host sends when the user clicks the item on the panel; answered or not.
    void hostCalls(const QString& item, const QString& method)
    {
        const QDBusMessage reply = tray.call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, {10, 10});
        // A failure here ends this helper only; the test that called it goes on.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

};

// A watcher whose panel hangs: it keeps every question about its host until told to answer.
class HeldStatusNotifierWatcher final : public QDBusVirtualObject {
public:
    // Runs on the watcher's own thread while the test reads the lists from another, hence the lock
    // here and in each accessor.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex_);
        if (message.member() == "Get") {
            // The whole message is kept because a reply is built from the call it answers.
            // Returning true without replying tells Qt the call is taken care of, so no error goes
            // out and the caller is left waiting.
            questions_.push_back(message);
            return true;
        }
        if (message.member() == "RegisterStatusNotifierItem") {
            registered_ << message.arguments().value(0).toString();
            connection.send(message.createReply());
            return true;
        }
        // Qt answers a call that is not handled with an error, so other members do not hang.
        return false;
    }

    QString introspect(const QString&) const override { return {}; }

    qsizetype questions()
    {
        QMutexLocker lock(&mutex_);
        return questions_.size();
    }

    // Answers the question asked `index`-th, from the first.
    void answer(const QDBusConnection& connection, qsizetype index, bool hostRegistered)
    {
        // The index has to be below questions(), so the tests wait for the count first. Answered
        // questions stay in the list, which keeps the indexes fixed: the second can be answered
        // before the first.
        QMutexLocker lock(&mutex_);
        connection.send(questions_.at(index).createReply(QVariant::fromValue(QDBusVariant(hostRegistered))));
    }

    // As a call left unanswered ends.
    void fail(const QDBusConnection& connection, qsizetype index)
    {
        QMutexLocker lock(&mutex_);
        connection.send(questions_.at(index).createErrorReply(QDBusError::NoReply, "no answer"));
    }

    QStringList registered()
    {
        QMutexLocker lock(&mutex_);
        return registered_;
    }

private:
    QMutex mutex_;
    QList<QDBusMessage> questions_;
    QStringList registered_;
};

QImage greenFace()
{
    QImage face(22, 22, QImage::Format_ARGB32);
    face.fill(Qt::green);
    return face;
}

// Lists one level only, with "-" for a separator; a submenu's rows take another call on its own
// row.
QStringList labels(const DBusMenuLayoutItem& menu)
{
    QStringList found;
    for (const DBusMenuLayoutItem& row : menu.children)
        found << (row.properties.value("type") == "separator" ? QStringLiteral("-")
                                                              : row.properties.value("label").toString());
    return found;
}

} // namespace

TEST_F(Tray, TheItemRegistersWithTheWatcherAndReportsTheHostsClicks)
{
    TrayStatusItem item;
    std::vector<StatusItem::Click> clicks;
    item.onClick = [&](StatusItem::Click click, std::optional<platform::PressTime>) { clicks.push_back(click); };

    item.setImage(greenFace());
    item.setVisible(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.isVisible(); }, 5000));
    // Room taken away and given back at once must not register the item twice: the count is still
    // 1 after the clicks below.
    item.setLength(0);
    item.setLength(220);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !registered.isEmpty(); }, 5000));
    const QString service = registered.first();
    EXPECT_EQ(item.buttonFrame(), std::nullopt) << "a notifier item is not told where it stands";

    hostCalls(service, "Activate");
    hostCalls(service, "ContextMenu");
    // The host has its reply before onClick runs, so the event loop needs a turn to deliver the
    // clicks.
    QTest::qWait(0);
    // A disabled item still answers the call but reports nothing, so the third call adds no entry
    // to clicks.
    item.setEnabled(false);
    hostCalls(service, "Activate");
    QTest::qWait(0);
    EXPECT_EQ(clicks, (std::vector{StatusItem::Click::left, StatusItem::Click::right}));
    EXPECT_EQ(registered.count(), 1);

    // Without room the item leaves the tray: its name goes from the bus.
    item.setLength(0);
    // Checked without waiting: the name has to be released by the time setLength returns.
    EXPECT_FALSE(host.interface()->isServiceRegistered(service));
    item.setLength(220);
    // Given room again the item registers anew, which makes the count 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.count() == 2; }, 5000));

    // The desktop's tray goes away: nowhere to be shown.
    ASSERT_TRUE(host.unregisterService(statusNotifierWatcherService));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item.isVisible(); }, 5000));
}

TEST_F(Tray, EveryClickIsAnsweredBeforeWhatItOpensWaitsForTheUser)
{
    TrayStatusItem item;
    const QString service = shown(item, greenFace());
    ASSERT_FALSE(service.isEmpty());

    // A click that opens a menu waits in it for the user; the tray must not wait with it.
    for (const char* method : {"Activate", "ContextMenu"}) {
        SCOPED_TRACE(method);
        // Only sent here, not waited for. The item handles it on this thread once the loop runs,
        // so onClick can still be set below.
        QDBusPendingCall pending = tray.click(service, method);
        bool handled = false;
        bool answeredFirst = false;
        item.onClick = [&](StatusItem::Click, std::optional<platform::PressTime>) {
            handled = true;
            // Plays the part of an open menu, running the event loop inside the callback. If the
            // reply were sent only after onClick returned, this would time out after two seconds
            // and leave answeredFirst false.
            answeredFirst = QTest::qWaitFor([&] { return pending.isFinished(); }, 2000);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, 5000));
        EXPECT_TRUE(answeredFirst);
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    }
}

TEST_F(Tray, TheTrayShowsTheItemsOwnMenuAndReportsTheRowChosen)
{
    TrayStatusItem item;
    item.setMenu({{.id = "pause",
                   .title = "Pausar",
                   .submenu = {{.id = "pause.0", .title = "30 minutos"}, {.id = "pause.1", .title = "2 horas"}}},
                  MenuItem::separator(),
                  {.id = "settings", .title = "Ajustes…"},
                  {.id = "off", .title = "Sin_luz", .enabled = false, .checked = true},
                  {.id = "quit", .title = "Apagar tallomar", .keyEquivalent = "q"}});
    const QString service = shown(item, greenFace());
    ASSERT_FALSE(service.isEmpty());
    EXPECT_EQ(tray.itemProperty(service, "ItemIsMenu"), QVariant(false)) << "a left click is the item's own";
    EXPECT_EQ(tray.itemProperty(service, "Title"), QVariant(QCoreApplication::applicationName()));

    std::optional<DBusMenuLayoutItem> menu = tray.menuLayout(service);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->id, 0);
    // In these labels a single underscore marks the access key, so a literal one is doubled:
    // "Sin_luz" travels as "Sin__luz".
    EXPECT_EQ(labels(*menu), (QStringList{"Pausar", "-", "Ajustes…", "Sin__luz", "Apagar tallomar"}));
    const DBusMenuLayoutItem& pause = menu->children.at(0);
    EXPECT_EQ(pause.properties.value("children-display"), "submenu");
    EXPECT_EQ(labels(pause), (QStringList{"30 minutos", "2 horas"}));
    // The separator counts as a child: "Pausar" is 0, the separator 1, "Ajustes…" 2 and "Sin_luz"
    // 3.
    const DBusMenuLayoutItem& off = menu->children.at(3);
    EXPECT_EQ(off.properties.value("enabled"), QVariant(false));
    EXPECT_EQ(off.properties.value("toggle-type"), "checkmark");
    EXPECT_EQ(off.properties.value("toggle-state"), 1);

    // A row chosen there comes back by its id, after the tray has its answer: what the row
    // opens may wait for the user.
    const QString menuPath = qdbus_cast<QDBusObjectPath>(tray.itemProperty(service, "Menu")).path();
    const auto event = [&](int id, const QString& what) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, menuPath, "com.canonical.dbusmenu", "Event");
        // The argument types make up the call's signature: the data has to be wrapped as a variant
        // and the timestamp has to be unsigned, hence 0u.
        message.setArguments({id, what, QVariant::fromValue(QDBusVariant(0)), 0u});
        return host.asyncCall(message);
    };
    QStringList chosen;
    bool answeredFirst = false;
    QDBusPendingCall pending = event(pause.children.at(1).id, "clicked");
    // Holds pending by reference, so the wait inside looks at the very call that caused the
    // choice.
    item.onMenuChoice = [&](const QString& id) {
        chosen << id;
        answeredFirst = QTest::qWaitFor([&] { return pending.isFinished(); }, 2000);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 5000));
    EXPECT_EQ(chosen, QStringList{"pause.1"});
    EXPECT_TRUE(answeredFirst);
    // Hovering, a submenu's own row, a disabled row and an unknown one choose nothing.
    for (const auto& [id, what] : std::vector<std::pair<int, QString>>{
             {menu->children.at(2).id, "hovered"}, {pause.id, "clicked"}, {off.id, "clicked"}, {99, "clicked"}}) {
        pending = event(id, what);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
    }
    // A reply comes ahead of the choice it leads to, so four answered calls do not yet prove that
    // nothing was chosen. The extra time lets a wrong choice show up.
    QTest::qWait(50);
    EXPECT_EQ(chosen, QStringList{"pause.1"});

    // New rows reach the tray as a new layout; the same rows again tell it nothing.
    BusSignalCounter layoutUpdates;
    // Connected before the rows change, or the first signal could be missed.
    ASSERT_TRUE(host.connect(service, menuPath, "com.canonical.dbusmenu", "LayoutUpdated", &layoutUpdates,
                             SLOT(heard())));
    item.setMenu({{.id = "settings", .title = "Ajustes…"}});
    item.setMenu({{.id = "settings", .title = "Ajustes…"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return layoutUpdates.count == 1; }, 5000));
    // The wait above ends at the first signal; this leaves time for a second one, which the
    // repeated rows must not cause.
    QTest::qWait(50);
    EXPECT_EQ(layoutUpdates.count, 1);
    // This replaces the layout that pause and off refer into, so neither may be used from here on.
    menu = tray.menuLayout(service);
    ASSERT_TRUE(menu);
    EXPECT_EQ(labels(*menu), QStringList{"Ajustes…"});
}

TEST_F(Tray, AClickForAnEarlierLayoutRunsOnlyTheRowItNamed)
{
    TrayStatusItem item;
    const std::vector<MenuItem> signedIn{
        {.id = "resume", .title = "Reanudar"},
        {.id = "pause",
         .title = "Pausar",
         .submenu = {{.id = "pause.0", .title = "30 minutos"}, {.id = "pause.1", .title = "2 horas"}}},
        MenuItem::separator(),
        {.id = "settings", .title = "Ajustes…"},
        {.id = "quit", .title = "Apagar tallomar"}};
    const std::vector<MenuItem> signedOut{{.id = "settings", .title = "Ajustes…"},
                                          {.id = "checkForUpdates", .title = "Buscar actualizaciones…"},
                                          MenuItem::separator(),
                                          {.id = "quit", .title = "Apagar tallomar"}};
    item.setMenu(signedIn);
    const QString service = shown(item, greenFace());
    ASSERT_FALSE(service.isEmpty());
    const std::optional<DBusMenuLayoutItem> before = tray.menuLayout(service);
    ASSERT_TRUE(before);
    // A tray sends back the numbers of the layout it last read, so these are kept to be replayed
    // after the rows have changed.
    const int resume = before->children.at(0).id;
    const int twoHours = before->children.at(1).children.at(1).id;
    const int settings = before->children.at(3).id;
    const int quit = before->children.at(4).id;

    // The rows change while the tray's menu is open.
    item.setMenu(signedOut);
    const std::optional<DBusMenuLayoutItem> after = tray.menuLayout(service);
    ASSERT_TRUE(after);
    // Numbers follow the row and not its place: "Ajustes…" moves from index 3 to 0 and "Apagar
    // tallomar" from 4 to 3, each with its number unchanged.
    EXPECT_EQ(after->children.at(0).id, settings);
    EXPECT_EQ(after->children.at(3).id, quit);
    // Every number of the first layout, with 0 for the root. The loop adds the submenu's rows;
    // twoHours then appears twice, which makes no difference to contains.
    QList<int> earlier{0, resume, before->children.at(1).id, twoHours, before->children.at(2).id, settings, quit};
    for (const DBusMenuLayoutItem& row : before->children.at(1).children)
        earlier << row.id;
    EXPECT_FALSE(earlier.contains(after->children.at(1).id)) << "a new row takes a number of its own";

    QStringList chosen;
    item.onMenuChoice = [&](const QString& id) { chosen << id; };
    const QString menuPath = qdbus_cast<QDBusObjectPath>(tray.itemProperty(service, "Menu")).path();
    // The one row still present goes last, so the two that are gone have had their turn by the
    // time its choice is seen.
    for (const int id : {twoHours, resume, settings}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, menuPath, "com.canonical.dbusmenu", "Event");
        message.setArguments({id, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
        const QDBusPendingCall pending = host.asyncCall(message);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(chosen, QStringList{"settings"}) << "the rows that are gone run nothing";

    // A row that comes back is the same row.
    item.setMenu(signedIn);
    const std::optional<DBusMenuLayoutItem> again = tray.menuLayout(service);
    ASSERT_TRUE(again);
    // Neither row was in the layout between, so their numbers have to be remembered while they are
    // absent and not handed to the new row.
    EXPECT_EQ(again->children.at(0).id, resume);
    EXPECT_EQ(again->children.at(1).children.at(1).id, twoHours);
}

TEST_F(Tray, TheFaceFillsEveryPictureTheTrayIsOffered)
{
    TrayStatusItem item;
    // A face as the pill gives it: 22 by 20 points at twice the density, opaque to its edges.
    QImage face(44, 40, QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(2);
    face.fill(Qt::white);
    const QString service = shown(item, face);
    ASSERT_FALSE(service.isEmpty());

    const auto pictures = qdbus_cast<QList<DBusImage>>(tray.itemProperty(service, "IconPixmap"));
    QList<int> sides;
    for (const DBusImage& picture : pictures) {
        sides << picture.width;
        SCOPED_TRACE(picture.width);
        ASSERT_EQ(picture.width, picture.height) << "square";
        const QImage image = picture.toImage();
        ASSERT_FALSE(image.isNull());
        // Grows to the bounding box of the pixels more than half opaque, so faint edges left by
        // scaling do not count. It starts empty, and with no such pixel its width stays 0 and the
        // check below fails.
        QRect inked;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128)
                    inked |= QRect(x, y, 1, 1);
        EXPECT_EQ(inked.width(), picture.width) << "the whole width";
        // The face is 22 wide to 20 high, so a picture of side 44 needs at least 44 * 20 / 22 - 1
        // = 39 inked rows, and one of side 16 needs 14 - 1 = 13.
        EXPECT_GE(inked.height(), picture.height * 20 / 22 - 1);
        // Compares the empty rows above and below. With side 44 and ink on rows 2 to 41, both are
        // 2, as bottom is the last inked row; an odd remainder may leave them one apart.
        EXPECT_LE(std::abs(inked.top() - (picture.height - 1 - inked.bottom())), 1) << "centred";
    }
    // Sizes the item must offer; others may come with them.
    for (const int side : {16, 22, 44, 64})
        EXPECT_TRUE(sides.contains(side)) << side;
}

TEST(EmbeddedTray, WithoutAWatcherTheIconGoesToTheEmbeddingTrayAndEveryPressOnItIsAClick)
{
    // Another program's XEmbed tray, as far as Qt looks for one. It embeds nothing.
    const HeldSelection tray("_NET_SYSTEM_TRAY_S0");
    TrayStatusItem item;
    item.setImage(greenFace());
    item.setVisible(true);
    item.setLength(220);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.isVisible(); }, 5000));
    // The icon is looked up as the item's child because the test emits its signals itself, as no
    // real tray is there to do so.
    auto* icon = item.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    std::vector<StatusItem::Click> clicks;
    item.onClick = [&](StatusItem::Click click, std::optional<platform::PressTime>) { clicks.push_back(click); };
    // A press soon after another on the same spot is told as a double click, and only so.
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context,
                              QSystemTrayIcon::MiddleClick})
        Q_EMIT icon->activated(reason);
    // Four signals give three clicks: Trigger and DoubleClick are each a left one, Context a right
    // one, and MiddleClick none.
    EXPECT_EQ(clicks, (std::vector{StatusItem::Click::left, StatusItem::Click::left, StatusItem::Click::right}));
}

// A tray that starts after the item, as at a login where the program came first, gets the icon;
// one that quits takes it along. Each time the item says its frame changed.
TEST(EmbeddedTray, TheIconFollowsAnEmbeddingTrayThatStartsLaterOrQuits)
{
    TrayStatusItem item;
    int frameChanges = 0;
    item.onFrameChanged = [&] { ++frameChanges; };
    item.setImage(greenFace());
    item.setVisible(true);
    item.setLength(220);
    // The bus answers in order: once a later question is answered, so is the item's.
    QDBusMessage ping = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetId");
    const QDBusPendingCall pong = QDBusConnection::sessionBus().asyncCall(ping);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pong.isFinished(); }, 5000));
    // Gives the item a turn to act on its own answer before the check that it is not shown.
    QTest::qWait(0);
    ASSERT_FALSE(item.isVisible()) << "no tray yet";

    // Optional, so that each round can take the selection and let it go while the item lives on.
    std::optional<HeldSelection> tray;
    // The second round shows that losing a tray does not stop the item from finding the next one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int before = frameChanges;
        tray.emplace("_NET_SYSTEM_TRAY_S0");
        ASSERT_TRUE(QTest::qWaitFor([&] { return item.isVisible(); }, 5000)) << "a tray that came later is never used";
        auto* icon = item.findChild<QSystemTrayIcon*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        // Only an increase is required, since one appearance may report more than one change.
        EXPECT_GT(frameChanges, before);

        before = frameChanges;
        tray.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !item.isVisible(); }, 5000)) << "shown in a tray that is gone";
        // The icon is read after its tray has gone, so the item has to hide it here and not delete
        // it.
        EXPECT_FALSE(icon->isVisible());
        EXPECT_EQ(item.buttonFrame(), std::nullopt);
        EXPECT_GT(frameChanges, before);
    }
}

TEST(TrayWatcher, AWatcherThatDoesNotAnswerHoldsNothingUpAndOnlyItsLastAnswerCounts)
{
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "held-tray-host");
    HeldStatusNotifierWatcher watcher;
    QThread thread;
    // On a thread of its own the watcher goes on taking calls while the test's thread is busy.
    watcher.moveToThread(&thread);
    thread.start();
    // Runs on a failed assertion too. The bus connection goes first so that no further call is
    // handed to the watcher, then the thread is joined before it and the watcher are destroyed.
    const auto stop = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(host.name());
        thread.quit();
        thread.wait();
    });
    // The object comes before the name, so whoever sees the name appear finds something there to
    // ask.
    ASSERT_TRUE(host.registerVirtualObject("/StatusNotifierWatcher", &watcher));
    ASSERT_TRUE(host.registerService(statusNotifierWatcherService));

    // Made and shown while the question waits: nothing here waits with it.
    TrayStatusItem item;
    item.setImage(greenFace());
    item.setVisible(true);
    item.setLength(220);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.questions() == 1; }, 5000));
    EXPECT_FALSE(item.isVisible()) << "no host until the watcher says so";

    // A host comes while the first question still waits; the later answer is the one that counts.
    ASSERT_TRUE(host.send(QDBusMessage::createSignal("/StatusNotifierWatcher", statusNotifierWatcherService,
                                                     "StatusNotifierHostRegistered")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.questions() == 2; }, 5000));
    // Index 1 is the second question; the first is still open and gets its contrary answer further
    // down.
    watcher.answer(host, 1, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registered().isEmpty(); }, 5000));
    const QString service = watcher.registered().first();
    // No wait is needed: the registration just seen came from the item acting on that answer.
    EXPECT_TRUE(item.isVisible());
    watcher.answer(host, 0, false);
    // Time for the stale answer to take effect, if it were going to; the checks after it expect
    // the same single registration.
    QTest::qWait(100);
    EXPECT_TRUE(host.interface()->isServiceRegistered(service)) << "a stale answer withdrew the item";
    EXPECT_EQ(watcher.registered(), QStringList{service});

    // Asked again, it never answers: no tray, and Qt's own, which would ask it and wait, is
    // not consulted.
    ASSERT_TRUE(host.send(QDBusMessage::createSignal("/StatusNotifierWatcher", statusNotifierWatcherService,
                                                     "StatusNotifierHostUnregistered")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.questions() == 3; }, 5000));
    // An error counts as having no host, so the item is hidden and its name leaves the bus.
    watcher.fail(host, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item.isVisible(); }, 5000));
    EXPECT_FALSE(host.interface()->isServiceRegistered(service));
    EXPECT_EQ(item.findChild<QSystemTrayIcon*>(), nullptr);
}
