/*
 * Checks what a Notifier posts, logs and calls back when payout and session events are raised on
 * it, with a fake notification center standing in for the system's. A test builds a NotifierWorld,
 * sets up any refusal, stored setting or lost folder first, then raises notices on the world's
 * notifier. The results are read from what the fake center recorded, from the "[aviso] " lines
 * caught on stderr, and from the folder of picture copies. Clicks are simulated by identifier
 * through the same center, and come back through the callbacks set on the notifier.
 */
#include "tallomar/app/Notifier.h"

#include "platform/Defaults.h"
#include "platform/sim/FakeNotificationCenter.h"
#include "support/AwaitTask.h"
#include "support/StderrLines.h"
#include "tallomar/core/Assets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::sim::FakeNotificationCenter;
using tallomar::Assets;
using tallomar::Notifier;

namespace {

// The "[aviso] " lines written while `action` runs.
QStringList noticeLinesDuring(const std::function<void()>& action)
{
    // Other output on stderr is dropped here, so the exact line lists the tests expect are not
    // upset by it.
    return testsupport::stderrLinesDuring(action).filter(QRegularExpression("^\\[aviso\\] "));
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are built in the order they are declared: the folders come before what uses their paths,
// and the notifier comes last because it is given all the others. It is therefore also destroyed
// first.
struct NotifierWorld {
    // A test can pass another resources folder to run without the shipped picture.
    explicit NotifierWorld(QString resources = TALLOMAR_RESOURCES) : assets(std::move(resources))
    {
        // The default locale belongs to the whole process. Fixing it keeps locale-dependent text
        // the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Goes back to the system's locale, not to whatever default was set before this world.
    ~NotifierWorld() { QLocale::setDefault(QLocale::system()); }

    QTemporaryDir dir;
    QTemporaryDir copies;
    platform::Defaults defaults{dir.filePath("defaults.json")};
    FakeNotificationCenter center;
    Assets assets;
    Notifier notifier{center, defaults, assets, copies.path()};
};

// The two literals are joined at compile time, so TALLOMAR_RESOURCES must itself be a string
// literal.
const QString confetti = QStringLiteral(TALLOMAR_RESOURCES "/notif-confetti.png");

} // namespace

TEST(Notifier, PostsEachNoticeWithItsTextsAndPicture)
{
    struct Case {
        const char* what;
        std::function<void(Notifier&)> raise;
        QString identifier;
        QString title;
        QString body;
        bool picture;
        QString actionTitle;
    };
    // The day counts cover each wording: 0 and -2 both read "hoy", 1 reads "mañana", and 3 is
    // written out as "en 3 días". Both payout rows share one identifier, and so do all the expiry
    // rows.
    const std::vector<Case> cases{
        {"payouts enabled", [](Notifier& n) { n.reachedPayout(true); }, "payout-reached", "Ya puedes retirar",
         "Tienes US$10.00. Haz clic para ir a Retiros.", true, ""},
        {"payouts not yet enabled", [](Notifier& n) { n.reachedPayout(false); }, "payout-reached",
         "Llegaste al mínimo", "Ya juntaste US$10.00. Los retiros todavía no están disponibles.", true, ""},
        {"expiry today", [](Notifier& n) { n.sessionExpiring(0); }, "session-expiring", "Tu Mac se desconecta hoy",
         "Haz clic para reconectarla y seguir ganando.", false, "Reconectar"},
        {"expiry past", [](Notifier& n) { n.sessionExpiring(-2); }, "session-expiring",
         "Tu Mac se desconecta hoy", "Haz clic para reconectarla y seguir ganando.", false, "Reconectar"},
        {"expiry tomorrow", [](Notifier& n) { n.sessionExpiring(1); }, "session-expiring",
         "Tu Mac se desconecta mañana", "Haz clic para reconectarla y seguir ganando.", false, "Reconectar"},
        {"expiry in days", [](Notifier& n) { n.sessionExpiring(3); }, "session-expiring",
         "Tu Mac se desconecta en 3 días", "Haz clic para reconectarla y seguir ganando.", false, "Reconectar"},
    };
    for (const Case& c : cases) {
        // A new world for each row makes the counts of posts and permission requests start at
        // zero.
        NotifierWorld w;
        const QStringList lines = noticeLinesDuring([&] { c.raise(w.notifier); });
        // Must stop the test when it fails, since front() on an empty list is undefined.
        ASSERT_EQ(w.center.posted().size(), 1u) << c.what;
        const auto& posted = w.center.posted().front();
        EXPECT_EQ(w.center.permissionRequests(), 1) << c.what;
        EXPECT_EQ(posted.identifier, c.identifier) << c.what;
        EXPECT_EQ(posted.title, c.title) << c.what;
        EXPECT_EQ(posted.body, c.body) << c.what;
        EXPECT_TRUE(posted.defaultSound) << c.what;
        EXPECT_EQ(posted.actionTitle, c.actionTitle) << c.what;
        // Compares the whole list, so a second line, such as one about a missing picture, would
        // fail the row too.
        EXPECT_EQ(lines, QStringList{"[aviso] enviado: " + c.title}) << c.what;
        if (c.picture) {
            // A copy of its own, so the shipped file is never handed out.
            EXPECT_TRUE(posted.picturePath.startsWith(w.copies.path() + "/")) << c.what;
            EXPECT_TRUE(posted.picturePath.endsWith(".png")) << c.what;
            EXPECT_EQ(contents(posted.picturePath), contents(confetti)) << c.what;
        } else {
            EXPECT_TRUE(posted.picturePath.isEmpty()) << c.what;
        }
    }
}

TEST(Notifier, EveryPayoutNoticeSharesOneCopyOfItsPicture)
{
    NotifierWorld w;
    for (int notice = 0; notice < 3; ++notice)
        w.notifier.reachedPayout(true);
    ASSERT_EQ(w.center.posted().size(), 3u);
    const QString copy = w.center.posted().front().picturePath;
    EXPECT_EQ(w.center.posted().back().picturePath, copy);
    // Hidden files are listed as well, so a leftover under a dotted name would also be noticed.
    EXPECT_EQ(QDir(w.copies.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(copy).fileName()});

    // A copy that no longer matches the picture (an update changed it) is replaced.
    QFile stale(copy);
    // Opening with WriteOnly truncates, leaving just the three bytes "old" under the copy's name.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    w.notifier.reachedPayout(false);
    // The path stays the same after the replacement; only the bytes change.
    EXPECT_EQ(w.center.posted().back().picturePath, copy);
    EXPECT_EQ(contents(copy), contents(confetti));
}

TEST(Notifier, ARepeatedNoticeReplacesTheShownOne)
{
    NotifierWorld w;
    w.notifier.sessionExpiring(3);
    w.notifier.sessionExpiring(1);
    // The center's record keeps both posts, while the lookup by identifier gives the later one,
    // raised with 1 day.
    EXPECT_EQ(w.center.posted().size(), 2u);
    EXPECT_EQ(w.center.shown("session-expiring")->title, "Tu Mac se desconecta mañana");
}

TEST(Notifier, PayoutNoticeSwitchIsOnUnlessStoredAsFalse)
{
    struct Case {
        const char* what;
        std::optional<platform::Defaults::Value> stored;
        bool posts;
    };
    // Only a stored Boolean false silences the notice. The text "NO" and the number 0 look like a
    // refusal but have the wrong type, so they count as unset.
    const std::vector<Case> cases{
        {"absent", std::nullopt, true},
        {"on", true, true},
        {"off", false, false},
        {"a text is not a Boolean", QString("NO"), true},
        {"a number is not a Boolean", qint64(0), true},
    };
    for (const Case& c : cases) {
        NotifierWorld w;
        // The absent row writes nothing, leaving the key out of the defaults altogether.
        if (c.stored) {
            ASSERT_TRUE(w.defaults.set("payoutNoticeEnabled", *c.stored));
        }
        w.notifier.reachedPayout(true);
        EXPECT_EQ(w.center.posted().size(), c.posts ? 1u : 0u) << c.what;
        // Switched off, it does not even ask.
        EXPECT_EQ(w.center.permissionRequests(), c.posts ? 1 : 0) << c.what;
    }

    // The session notice cannot be switched off.
    NotifierWorld off;
    ASSERT_TRUE(off.defaults.set("payoutNoticeEnabled", false));
    off.notifier.sessionExpiring(2);
    EXPECT_EQ(off.center.posted().size(), 1u);
}

TEST(Notifier, WithoutPermissionNothingIsPostedAndEachAttemptSaysWhy)
{
    struct Case {
        const char* what;
        std::function<void(FakeNotificationCenter&)> answer;
        QString line;
    };
    const std::vector<Case> cases{
        {"denied", [](FakeNotificationCenter& c) { c.deny(); },
         "[aviso] macOS no dio permiso de notificaciones (Configuración → Notificaciones)"},
        {"failed", [](FakeNotificationCenter& c) { c.failPermission("no service"); },
         "[aviso] no se pudo pedir permiso: no service"},
    };
    for (const Case& c : cases) {
        NotifierWorld w;
        c.answer(w.center);
        // Two different notices are raised so that the reason must be logged twice: a first
        // refusal does not silence the next attempt.
        const QStringList lines = noticeLinesDuring([&] {
            w.notifier.reachedPayout(true);
            w.notifier.sessionExpiring(1);
        });
        EXPECT_TRUE(w.center.posted().empty()) << c.what;
        EXPECT_EQ(lines, (QStringList{c.line, c.line})) << c.what;
        EXPECT_FALSE(testsupport::awaitTask(w.notifier.requestPermission())) << c.what;
    }

    // The fake center grants permission unless told otherwise, and a granted request logs nothing.
    NotifierWorld granted;
    EXPECT_TRUE(noticeLinesDuring([&] { EXPECT_TRUE(testsupport::awaitTask(granted.notifier.requestPermission())); })
                    .isEmpty());
}

TEST(Notifier, ARefusedPostIsOnlyLogged)
{
    NotifierWorld w;
    w.center.refusePosts("too many");
    const QStringList lines = noticeLinesDuring([&] { w.notifier.sessionExpiring(5); });
    // The one line is the refusal; no "enviado" line may follow it.
    EXPECT_EQ(lines, QStringList{"[aviso] macOS no aceptó la notificación: too many"});
}

TEST(Notifier, APayoutNoticeGoesOutWithoutItsPictureWhenThereIsNone)
{
    QTemporaryDir empty;
    NotifierWorld missing(empty.path());
    const QStringList quiet = noticeLinesDuring([&] { missing.notifier.reachedPayout(true); });
    ASSERT_EQ(missing.center.posted().size(), 1u);
    EXPECT_TRUE(missing.center.posted().front().picturePath.isEmpty());
    // A picture absent from the resources is passed over without a line of its own.
    EXPECT_EQ(quiet, QStringList{"[aviso] enviado: Ya puedes retirar"});

    NotifierWorld uncopyable;
    // The notifier was already given this path, so its copy now has no folder to go into. Unlike a
    // missing picture, this is logged, before the line for the post.
    ASSERT_TRUE(uncopyable.copies.remove());
    const QStringList lines = noticeLinesDuring([&] { uncopyable.notifier.reachedPayout(true); });
    ASSERT_EQ(uncopyable.center.posted().size(), 1u);
    EXPECT_TRUE(uncopyable.center.posted().front().picturePath.isEmpty());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("[aviso] sin imagen: ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "[aviso] enviado: Ya puedes retirar");
}

TEST(Notifier, ClicksOpenPayoutsOrReconnect)
{
    NotifierWorld w;
    QStringList opened;
    int reconnects = 0;
    w.notifier.openDashboard = [&](const QString& page) { opened << page; };

    // Before the launch sequence sets it, an expiry click does nothing at all.
    w.notifier.sessionExpiring(2);
    w.center.click("session-expiring");
    EXPECT_TRUE(opened.isEmpty());

    // Set after the notice was posted, yet the next click on that same notice uses it: the
    // callback is looked up at the click.
    w.notifier.onReconnect = [&] { ++reconnects; };
    w.center.click("session-expiring");
    EXPECT_EQ(reconnects, 1);
    EXPECT_TRUE(opened.isEmpty());

    // Both wordings lead to the same page, even the one saying payouts are not available yet.
    for (bool payoutsEnabled : {true, false}) {
        w.notifier.reachedPayout(payoutsEnabled);
        w.center.click("payout-reached");
    }
    EXPECT_EQ(opened, (QStringList{"/payouts", "/payouts"}));

    // A click on a notification this process never posted is not passed on.
    w.center.click("someone-else");
    // Both counts are carried over from the clicks above, so they must stay at 2 and 1.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(reconnects, 1);
}
