#include "platform/ReferenceDate.h"
#include "platform/StoredFile.h"
#include "platform/StoredJson.h"
#include "support/AccountServerFixture.h"
#include "support/SmallFileSystem.h"
#include "support/StderrLines.h"
#include "tallomar/engine/EarningsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tallomar;
using nlohmann::json;

namespace {

struct EarningsStoreFixture : AccountServerFixture {
    // The store gets this through a lambda, so a test can assign another zone and the same store
    // uses it from its next call on.
    QTimeZone zone{"Europe/Madrid"};
    std::unique_ptr<EarningsStore> store;
    std::vector<std::pair<qint64, qint64>> payouts; // (balance seen during the call, new balance)

    void SetUp() override
    {
        AccountServerFixture::SetUp();
        makeStore();
    }

    // The new store is built before the assignment destroys the old one. Flush the old one first,
    // as file() does, when the new one has to find its last balance on disk.
    void makeStore()
    {
        store = std::make_unique<EarningsStore>(config, keychain, http, clock, [this] { return zone; });
        // Reading the balance inside the callback pins the order: the notice comes while the store
        // still holds the old balance, and the new one is only in the argument.
        store->onReachedPayout = [this](qint64 micros) { payouts.emplace_back(store->balanceMicros(), micros); };
    }

    void signIn() { ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken))); }
    void refresh() { QCoro::waitFor(store->refreshFromServer()); }

    QString filePath() const { return QDir(config.supportDirectory()).filePath("earnings.json"); }
    // Gives nullopt when the file cannot be opened, which is how a test sees that clear() left
    // none. Contents that are not JSON make the parse throw.
    std::optional<json> file()
    {
        store->flush();
        QFile f(filePath());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return json::parse(f.readAll().toStdString());
    }
    // Opening with WriteOnly cuts the file to nothing first, so no bytes of an earlier case
    // remain. QFile makes no folders: the support directory has to exist already.
    void writeFile(const QByteArray& bytes)
    {
        QFile f(filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The query of the latest request to that endpoint, so earlier refreshes in the same test do
    // not matter; a null string when none was sent.
    QString query(const QString& endpoint) const
    {
        const auto sent = server.requestsTo(endpoint);
        return sent.isEmpty() ? QString() : sent.last().query;
    }
};

QByteArray dailyBody(const json& rows) { return QByteArray::fromStdString(json{{"days", rows}}.dump()); }

} // namespace

TEST_F(EarningsStoreFixture, PayoutNoticeOnlyWhenASessionBalanceCrossesFromBelow)
{
    struct Case {
        std::vector<qint64> balances;
        std::vector<std::pair<qint64, qint64>> payouts;
    };
    // A notice needs a step from below 10'000'000 to that figure or more. In the third case
    // 12'000'000 is reached from 0, the fall to 3'000'000 is silent, and 10'200'000 crosses again,
    // so two notices are due. In the second, 10'500'000 starts from above and adds none.
    const std::vector<Case> cases{
        {{9'999'999, 10'000'000}, {{9'999'999, 10'000'000}}},
        {{10'000'000, 10'500'000}, {{0, 10'000'000}}},
        {{12'000'000, 3'000'000, 10'200'000}, {{0, 12'000'000}, {3'000'000, 10'200'000}}},
        {{9'000'000, 9'999'999, 9'999'999}, {}},
        {{-5, 10'000'001}, {{-5, 10'000'001}}},
    };
    for (const auto& c : cases) {
        // Brings the balance back to 0, the starting point that the expected pairs count from.
        // Without it a case would start from the last balance of the case before.
        store->clear();
        payouts.clear();
        for (const qint64 balance : c.balances) {
            // Each balance gets its own moment, so the lastSyncedAt check cannot pass on the stamp
            // of the previous call.
            clock.advance(1);
            store->applyBalance(balance);
            EXPECT_EQ(store->balanceMicros(), balance);
            EXPECT_EQ(store->lastSyncedAt(), clock.now());
        }
        EXPECT_EQ(payouts, c.payouts);
        EXPECT_EQ(file()->at("balanceMicros"), c.balances.back());
    }
}

TEST_F(EarningsStoreFixture, RefreshTakesTheServersFiguresAndKeepsThem)
{
    auto& user = *accounts.user(standin::AccountBackend::defaultUserId);
    user.balanceMicros = 15'000'000;
    user.totalImpressions = 321;
    const QDate today = clock.now().toTimeZone(zone).date();
    user.daily[today] = {2'500'000, 40};
    // Two days ago is index 4 of the seven rows, as today is index 6. Its 750'000 micros come back
    // as 0.75 dollars.
    user.daily[today.addDays(-2)] = {750'000, 12};
    signIn();
    QSignalSpy changes(store.get(), &EarningsStore::changed);

    refresh();
    EXPECT_EQ(store->balanceMicros(), 15'000'000);
    EXPECT_EQ(store->totalImpressions(), 321);
    EXPECT_EQ(store->lastSyncedAt(), clock.now());
    // The balance went from 0 to 15'000'000, past the payout mark, but by way of a refresh, and
    // that gives no notice.
    EXPECT_TRUE(payouts.empty());
    // Counts the signals of the whole refresh, both replies together, so a change in how often the
    // store emits shows up here.
    EXPECT_EQ(changes.count(), 4);
    ASSERT_EQ(store->days().size(), 7u);
    EXPECT_EQ(store->days().back(), (DayEarning{today.toString("yyyy-MM-dd"), today.startOfDay(zone), 40, 2.5}));
    EXPECT_EQ(store->days()[4].amountUSD, 0.75);
    EXPECT_EQ(store->last7Days(), store->days());

    const json saved = file().value();
    EXPECT_EQ(saved["balanceMicros"], 15'000'000);
    EXPECT_EQ(saved["totalImpressions"], 321);
    EXPECT_EQ(saved["days"].size(), 7u);
    EXPECT_EQ(saved["lastSyncedAt"].get<double>(), platform::secondsSinceReferenceDate(clock.now()));

    const auto days = store->days();
    const auto synced = store->lastSyncedAt();
    // file() has already flushed above, so the second store can only match the first through what
    // the file holds.
    makeStore();
    EXPECT_EQ(store->balanceMicros(), 15'000'000);
    EXPECT_EQ(store->totalImpressions(), 321);
    EXPECT_EQ(store->days(), days);
    EXPECT_EQ(store->lastSyncedAt(), synced);
}

TEST_F(EarningsStoreFixture, EachRequestFailsOnItsOwn)
{
    store->applyBalance(4'000'000);
    signIn();
    // Only "me" is refused: the balance stays at 4'000'000 while the daily rows still arrive. The
    // request count of 1 shows that the refusal is not tried again.
    server.script("me", {.status = 401, .body = R"({"error":"No autorizado"})"});
    refresh();
    EXPECT_EQ(store->balanceMicros(), 4'000'000);
    EXPECT_EQ(store->days().size(), 7u);
    EXPECT_EQ(server.requestsTo("me").size(), 1);

    // Now the other way round: "me" answers again and brings the account's 0, while a fractional
    // amountMicros makes the daily reply unusable, so the seven earlier rows stay.
    server.clearScripts();
    server.script("me/earnings/daily", {.status = 200, .body = R"({"days":[{"day":"2026-03-01","amountMicros":1.5,"impressions":1}]})"});
    refresh();
    EXPECT_EQ(store->balanceMicros(), 0);
    EXPECT_EQ(store->days().size(), 7u);
}

TEST_F(EarningsStoreFixture, WithoutAUserTokenNothingIsAsked)
{
    refresh();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EarningsStoreFixture, ClearDuringASlowRefreshVoidsItsReplies)
{
    accounts.user(standin::AccountBackend::defaultUserId)->balanceMicros = 7'000'000;
    store->applyBalance(5'000'000);
    signIn();
    server.script("me", {.hold = true});
    server.script("me/earnings/daily", {.hold = true});
    auto refreshing = store->refreshFromServer();
    // Both requests must be at the server before clear() runs; otherwise the test would not show
    // that replies already on their way are dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 2; }));

    store->clear();
    // The first clear() of a new store moves the generation from 0 to 1. The account holds
    // 7'000'000, so a late reply that was still applied would show in the balance below.
    EXPECT_EQ(store->generation(), 1);
    server.release();
    QCoro::waitFor(refreshing);
    EXPECT_EQ(store->balanceMicros(), 0);
    EXPECT_EQ(store->totalImpressions(), 0);
    EXPECT_TRUE(store->days().empty());
    EXPECT_FALSE(store->lastSyncedAt());
    EXPECT_FALSE(file());
}

// A session balance that arrives while "me" is on its way is newer than that reply.
TEST_F(EarningsStoreFixture, AStaleAccountReplyCannotUndoANewerBalance)
{
    auto& user = *accounts.user(standin::AccountBackend::defaultUserId);
    user.balanceMicros = 9'500'000;
    user.totalImpressions = 90;
    signIn();
    // Holds one reply only, so that the second refresh further down is answered at once.
    server.script("me", {.hold = true, .times = 1});
    auto refreshing = store->refreshFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("me") == 1; }));

    store->applyBalance(10'200'000);
    server.release();
    QCoro::waitFor(refreshing);
    EXPECT_EQ(store->balanceMicros(), 10'200'000);
    store->applyBalance(10'300'000);
    // Tells more than the balance check: had the held reply put back 9'500'000, the step to
    // 10'300'000 would have crossed the mark again and made a second notice.
    EXPECT_EQ(payouts.size(), 1u);

    user.balanceMicros = 10'300'000;
    user.totalImpressions = 91;
    refresh();
    EXPECT_EQ(store->totalImpressions(), 91);
}

TEST_F(EarningsStoreFixture, SevenDayRows)
{
    signIn();
    const QDate today = clock.now().toTimeZone(zone).date();

    // The server's rows, in its order and number.
    server.script("me/earnings/daily", {.status = 200, .body = dailyBody({
        {{"day", "2026-03-01"}, {"amountMicros", 2'500'000}, {"impressions", 3}},
        {{"day", "2026-02-27"}, {"amountMicros", 0}, {"impressions", 0}, {"note", "x"}},
        {{"day", "2026-02-28"}, {"amountMicros", 1}, {"impressions", 1}}})});
    refresh();
    ASSERT_EQ(store->days().size(), 3u);
    EXPECT_EQ(store->days()[0], (DayEarning{"2026-03-01", QDate(2026, 3, 1).startOfDay(zone), 3, 2.5}));
    EXPECT_EQ(store->days()[1].dayKey, "2026-02-27");
    EXPECT_EQ(store->last7Days(), store->days());

    // Unreadable days keep their text and take the current moment.
    server.script("me/earnings/daily", {.status = 200, .body = dailyBody({
        {{"day", "01/03/2026"}, {"amountMicros", 5}, {"impressions", 1}},
        {{"day", "2026-02-30"}, {"amountMicros", 5}, {"impressions", 1}}})});
    // The first day is in another format and the second is not in the calendar. Neither row is
    // dropped, and neither spoils the reply.
    refresh();
    ASSERT_EQ(store->days().size(), 2u);
    EXPECT_EQ(store->days()[0].dayKey, "01/03/2026");
    EXPECT_EQ(store->days()[0].date, clock.now());
    EXPECT_EQ(store->days()[1].date, clock.now());

    // No rows: seven zero days ending today, keys in ASCII digits whatever the locale.
    server.script("me/earnings/daily", {.status = 200, .body = dailyBody(json::array())});
    refresh();
    EXPECT_TRUE(store->days().empty());
    // A default-constructed QLocale copies the current default, which is put back right after the
    // call so that later tests do not run under the Arabic one.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const auto week = store->last7Days();
    QLocale::setDefault(before);
    ASSERT_EQ(week.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const QDate day = today.addDays(i - 6);
        EXPECT_EQ(week[std::size_t(i)], (DayEarning{day.toString("yyyy-MM-dd"), day.startOfDay(zone), 0, 0}));
    }
    EXPECT_EQ(week.back().dayKey, "2026-03-02");
    // The seven zero days are made up by last7Days() on request; the file keeps the empty list the
    // server sent.
    EXPECT_EQ(file()->at("days").size(), 0u);
    server.clearScripts();

    // The zone goes in the query as the server must read it back.
    struct Zone {
        QByteArray id;
        QString query;
    };
    // A bare plus sign in a query is commonly read back as a space, so it must leave as %2B, while
    // the slashes stay as they are.
    for (const Zone& z : {Zone{"America/Argentina/Buenos_Aires", "days=7&tz=America/Argentina/Buenos_Aires"},
                          Zone{"Etc/GMT+3", "days=7&tz=Etc/GMT%2B3"}}) {
        SCOPED_TRACE(z.id.toStdString());
        zone = QTimeZone(z.id);
        // 01:00 UTC on 2 March is 22:00 on 1 March at three hours behind UTC, which is the offset
        // of both zones: the sign in Etc names is reversed, so GMT+3 lies west.
        clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(1, 0), Qt::UTC));
        refresh();
        EXPECT_EQ(query("me/earnings/daily"), z.query);
        ASSERT_EQ(store->days().size(), 7u);
        // Still the evening before in both zones.
        EXPECT_EQ(store->days().back().dayKey, "2026-03-01");
        EXPECT_EQ(store->days().back().date, QDate(2026, 3, 1).startOfDay(zone));
    }
}

TEST_F(EarningsStoreFixture, LoadingTheFile)
{
    const json day{{"dayKey", "2026-03-01"}, {"date", 794012400.0}, {"impressions", 3}, {"amountUSD", 0.5}};
    struct Case {
        const char* name;
        QByteArray contents;
        qint64 balance;
        bool synced;
    };
    const auto dump = [](const json& j) { return QByteArray::fromStdString(j.dump()); };
    // Shape-valid, but far larger than any file the store writes.
    json manyDays = json::array();
    // Counts the rows alone, without commas or the other fields, so the finished file is certain
    // to be over the cap.
    while (qint64(manyDays.size()) * qint64(day.dump().size()) <= platform::StoredFile::maxBytes)
        manyDays.push_back(day);
    // The array alone is exactly as deep as the limit; placed under "note" in the file's object it
    // goes one level beyond.
    const json tooDeep = json::parse(QByteArray(platform::StoredJson::maxNesting, '[') + QByteArray(platform::StoredJson::maxNesting, ']'));
    // A file is taken whole or not at all: one bad field also loses the good balance of 42 beside
    // it. A missing lastSyncedAt is the exception and only leaves the store without a sync time.
    const std::vector<Case> cases{
        {"whole", dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", {day}}, {"lastSyncedAt", 794012400.25}}), 42, true},
        {"without lastSyncedAt", dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", {day}}}), 42, false},
        {"a day without amountUSD", dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", {{{"dayKey", "d"}, {"date", 1}, {"impressions", 1}}}}}), 0, false},
        {"balance a fraction", dump({{"totalImpressions", 9}, {"balanceMicros", 4.2}, {"days", json::array()}}), 0, false},
        {"not JSON", "{", 0, false},
        {"lastSyncedAt out of range", dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", {day}}, {"lastSyncedAt", 1e16}}), 0, false},
        {"over the size cap", dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", manyDays}}), 0, false},
        {"nested too deeply", dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", {day}}, {"note", tooDeep}}), 0, false},
        {"days an object", dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", {{"0", day}}}}), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.contents);
        makeStore();
        EXPECT_EQ(store->balanceMicros(), c.balance);
        // A balance of 0 marks the cases in which the file is refused, so it also decides the
        // expected impressions and rows.
        EXPECT_EQ(store->totalImpressions(), c.balance ? 9 : 0);
        EXPECT_EQ(store->days().size(), c.balance ? 1u : 0u);
        EXPECT_EQ(store->lastSyncedAt().has_value(), c.synced);
        EXPECT_TRUE(QFile::exists(filePath()));
    }
    writeFile(dump({{"totalImpressions", 9}, {"balanceMicros", 42}, {"days", {day}}, {"lastSyncedAt", 794012400.25}}));
    makeStore();
    EXPECT_TRUE(QDir(config.supportDirectory()).entryList({"earnings.json.unreadable-*"}).isEmpty())
        << "loading alone moves nothing";
    EXPECT_EQ(store->days().at(0).date, platform::dateFromReferenceSeconds(794012400.0));
    EXPECT_EQ(store->lastSyncedAt(), platform::dateFromReferenceSeconds(794012400.25));
}

// The first save keeps an unreadable file aside, named for that moment; a link is kept as it
// is, whatever it points to.
TEST_F(EarningsStoreFixture, TheFirstSaveKeepsAnUnreadableFileAside)
{
    const QDir folder(config.supportDirectory());
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to a device" : "a cut file");
        if (link) {
            // Reading /dev/zero never comes to an end, so this round would hang on a load that
            // read to the end of the file.
            ASSERT_TRUE(QFile::link("/dev/zero", filePath()));
        } else {
            writeFile("{\"balanceMicros\": 12");
        }
        makeStore();
        // Puts time between loading and saving: the name must carry the moment of the first save,
        // not that of the load.
        clock.advance(75);
        const QString kept = "earnings.json.unreadable-" + clock.now().toUTC().toString("yyyyMMdd'T'HHmmss'Z'");
        store->applyBalance(5);
        clock.advance(60);
        // A second save a minute later must find a good file and put nothing more aside; the
        // single name expected below checks that.
        store->applyBalance(6);
        EXPECT_EQ(file().value()["balanceMicros"], 6);
        // The System filter is needed because a link to a device does not count as a regular file
        // and would be left out of the list.
        ASSERT_EQ(folder.entryList({"earnings.json.unreadable-*"}, QDir::Files | QDir::System).join(' ').toStdString(),
                  kept.toStdString());
        const QFileInfo keptFile(folder.filePath(kept));
        if (link) {
            EXPECT_EQ(keptFile.symLinkTarget(), "/dev/zero");
        } else {
            QFile cut(keptFile.filePath());
            ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
            EXPECT_EQ(cut.readAll(), "{\"balanceMicros\": 12");
        }
        // Clears the folder for the next round, which expects exactly one kept file.
        ASSERT_TRUE(QFile::remove(keptFile.filePath()));
    }
}

TEST_F(EarningsStoreFixture, AFullDiskKeepsTheLastGoodFileForTheNextLaunch)
{
    testing_support::SmallFileSystem disk(config.supportDirectory());
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    store->applyBalance(8'660'000);
    // The good file must be on disk before the space runs out, as it is what the next launch has
    // to find.
    store->flush();
    disk.fill();
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        store->applyBalance(8'700'000);
        store->applyBalance(8'750'000);
        store->flush();
    });
    // Two balances fail to be saved, yet only one line is written.
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(file().value()["balanceMicros"], 8'660'000);

    // The unsaved 8'750'000 goes with the old store. The new one starts from the last file written
    // in full, and nothing was put aside as unreadable.
    makeStore();
    EXPECT_EQ(store->balanceMicros(), 8'660'000);
    EXPECT_TRUE(QDir(config.supportDirectory()).entryList({"earnings.json.unreadable-*"}).isEmpty());
}
