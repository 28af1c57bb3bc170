/*
 * Runs an EventTracker against a local HTTP server and compares three views of the same events:
 * the lines in the log file, the ids still pending in the tracker, and the records the events
 * backend received. Server scripts make an upload fail or hang, and must be set before the track
 * call that starts it. There are two ways to wait: waitForIdle returns once the worker is done
 * even if an upload is still held, while settle also outlasts the upload. Tests that hold an
 * upload therefore use waitForIdle until they release it.
 */
#include "platform/sim/ManualClock.h"
#include "support/SmallFileSystem.h"
#include "support/StderrLines.h"
#include "support/TestConfig.h"
#include "tallomar/core/Ad.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/engine/EventTracker.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace tallomar;
using nlohmann::json;

namespace {

// The tracker is declared last, so it is destroyed before the client, server, clock and
// configuration it was built with. The clock stands still at 09:00:00 UTC on 2 March 2026 unless a
// test advances it, which is why timestamps can be compared as literals.
struct TrackerFixture : ::testing::Test {
    testing_support::TestConfig config;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    standin::Server server;
    standin::EventsBackend& backend = server.add<standin::EventsBackend>();
    HttpClient http;
    const json devicePayload{{"device_id", "DEVICE-1"}, {"model", "Standin1,1"}, {"is_virtual", false}};
    std::unique_ptr<EventTracker> tracker;

    // The server has to listen first, because its base URL goes into the settings that the tracker
    // works from.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(config.defaults.set("apiBaseURL", server.baseUrl().toString()));
        tracker = makeTracker();
    }

    std::unique_ptr<EventTracker> makeTracker()
    {
        return std::make_unique<EventTracker>(config.config, clock, http, "DEVICE-1", devicePayload);
    }

    // Until the worker has nothing left and no upload is under way.
    void settle()
    {
        // qWaitFor keeps the event loop turning, so replies can be handled while the test waits. A
        // time-out fails the test but returns only from this helper; the lines after the call
        // still run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tracker->isUploading(); }, 5000));
    }

    // A log that does not exist or cannot be opened reads as empty, so callers check sizes before
    // they index.
    QByteArray logText() const
    {
        QFile file(config.supportFile(EventTracker::logFileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The piece after the final newline is empty and is skipped, since parsing it would throw. A
    // torn line would throw too, so a test that leaves one reads logText instead.
    std::vector<json> logRecords() const
    {
        std::vector<json> records;
        for (const QByteArray& line : logText().split('\n')) {
            if (!line.isEmpty())
                records.push_back(json::parse(line.toStdString()));
        }
        return records;
    }

    static std::vector<QString> idsOf(const std::vector<json>& records)
    {
        std::vector<QString> ids;
        for (const json& record : records)
            ids.push_back(QString::fromStdString(record.at("event_id").get<std::string>()));
        return ids;
    }
};

} // namespace

TEST_F(TrackerFixture, RecordsCarryTheBaseFieldsAndLogLinesHaveSortedKeys)
{
    tracker->track(EventName::snooze, {{"duration_s", -1.0}});
    // Properties given by the caller win over the base fields of the same name, here both the
    // event name and the timestamp.
    tracker->track(EventName::resume, {{"event", "replaced"}, {"timestamp", "then"}});
    Ad ad;
    ad.id = "ad-7";
    ad.sponsorName = "Café Aurora";
    // The space in the query has to come out as %20 in the record, and the accent in the sponsor
    // name has to survive as UTF-8.
    ad.clickURL = QUrl("https://example.com/aurora?x=1 2");
    tracker->trackClick(ad, "popover_card");
    settle();

    const QByteArray text = logText();
    ASSERT_TRUE(text.endsWith('\n'));
    // Without the final newline removed, the split would give a fourth, empty line.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    ASSERT_EQ(lines.size(), 3);
    for (const QByteArray& line : lines) {
        // ordered_json keeps the keys as they stand in the file. Plain json sorts them itself
        // while parsing, so the check below could never fail with it.
        const auto ordered = nlohmann::ordered_json::parse(line.toStdString());
        std::vector<std::string> keys;
        for (const auto& item : ordered.items())
            keys.push_back(item.key());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << line.toStdString();
    }

    const std::vector<json> records = logRecords();
    // Upper-case hexadecimal without braces, unlike the lower-case, braced text that QUuid gives
    // by default.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (const json& record : records) {
        EXPECT_TRUE(uuid.match(QString::fromStdString(record.at("event_id"))).hasMatch());
        EXPECT_EQ(record.at("session"), tracker->sessionID().toStdString());
        EXPECT_TRUE(uuid.match(tracker->sessionID()).hasMatch());
        EXPECT_EQ(record.at("device_id"), "DEVICE-1");
    }
    // The id differs on each run, so it is copied from the record itself. Comparing whole objects
    // also proves that an ordinary event carries no further field, such as the device model.
    EXPECT_EQ(records[0],
              (json{{"event_id", records[0]["event_id"]}, {"event", "snooze"}, {"timestamp", "2026-03-02T09:00:00Z"},
                    {"device_id", "DEVICE-1"}, {"session", tracker->sessionID().toStdString()}, {"duration_s", -1.0}}));
    EXPECT_EQ(records[1]["event"], "replaced");
    EXPECT_EQ(records[1]["timestamp"], "then");
    EXPECT_NE(records[0]["event_id"], records[1]["event_id"]);

    // A click carries the whole device payload, with model and is_virtual, where the snooze above
    // has only device_id.
    json click = devicePayload;
    click.update(json{{"event_id", records[2]["event_id"]}, {"event", "sponsor_click"},
                      {"timestamp", "2026-03-02T09:00:00Z"}, {"session", tracker->sessionID().toStdString()},
                      {"ad_id", "ad-7"}, {"sponsor_name", "Café Aurora"},
                      {"click_url", "https://example.com/aurora?x=1%202"}, {"surface", "popover_card"}});
    EXPECT_EQ(records[2], click);

    // The session id belongs to one tracker object: a second one with the same device and
    // configuration gets another.
    EXPECT_NE(makeTracker()->sessionID(), tracker->sessionID());

    for (const standin::Request& request : server.requestsTo("events")) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }
}

TEST_F(TrackerFixture, AnAppendAfterATornLineStartsALineOfItsOwn)
{
    tracker->track(EventName::snooze);
    settle();
    {
        // Leaves a fragment without a newline, as an interrupted write would. The inner scope
        // closes the file, so the bytes are on disk before the next event is tracked.
        QFile file(config.supportFile(EventTracker::logFileName()));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(R"({"event":"tor)");
    }
    tracker->track(EventName::resume);
    tracker->track(EventName::disable);
    settle();

    const QList<QByteArray> lines = logText().split('\n');
    // Five pieces: snooze, the fragment, resume, disable and the empty rest after the last
    // newline. The fragment is kept as it was, and only the append right after it adds a newline,
    // since a second one would show up as a blank line.
    ASSERT_EQ(lines.size(), 5) << logText().toStdString();
    EXPECT_EQ(lines[1], R"({"event":"tor)");
    EXPECT_EQ(json::parse(lines[2].toStdString())["event"], "resume");
    EXPECT_EQ(json::parse(lines[3].toStdString())["event"], "disable");
    EXPECT_EQ(lines[4], "");
}

TEST_F(TrackerFixture, AFullDiskLosesWholeLinesOnly)
{
    // The small file system takes the place of the support directory. Where it cannot be mounted
    // the test is skipped, because filling the real disk is no alternative.
    testing_support::SmallFileSystem disk(config.config.supportDirectory());
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    tracker->track(EventName::snooze);
    // The first record must be in the log before the disk fills up, or it would be lost with the
    // large ones.
    tracker->waitForIdle();
    disk.fill();
    // Each longer than the room left in the log's last block: a part of it would fit.
    const json large{{"note", std::string(9000, 'x')}};
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        tracker->track(EventName::resume, large);
        tracker->track(EventName::resume, large);
        tracker->waitForIdle();
    });
    // Two appends fail but one line is printed, so the failure is not repeated for each lost
    // event.
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();

    disk.free();
    tracker->track(EventName::disable);
    settle();
    // A remnant of a large record would have been closed off with a newline by the next append, as
    // after a torn line, and the count would be 3.
    EXPECT_EQ(logText().count('\n'), 2) << "no torn line between them";
    const std::vector<json> records = logRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "snooze");
    EXPECT_EQ(records[1]["event"], "disable");
}

TEST_F(TrackerFixture, FailedUploadsKeepEverythingUntilTheNextEventSendsIt)
{
    // Each case must leave the event pending. The 307 would have the client repeat the POST
    // elsewhere; it counts as a failed upload.
    const std::vector<std::pair<const char*, standin::Script>> failures{
        {"server error", {.status = 500, .times = 1}},
        {"not found", {.status = 404, .times = 1}},
        {"connection dropped", {.drop = true}},
        {"redirect to another origin", {.status = 307, .headers = {{"Location", "http://192.0.2.1/v1/events"}}, .times = 1}},
    };
    for (const auto& [name, script] : failures) {
        SCOPED_TRACE(name);
        server.script("events", script);
        tracker->track(EventName::resume);
        settle();
        // Exactly one, because the previous round ended with nothing pending. The failed event
        // also stays put after settle, so no retry starts by itself.
        EXPECT_EQ(tracker->pendingEventIDs().size(), 1u);
        server.clearScript("events");

        tracker->track(EventName::disable);
        settle();
        EXPECT_TRUE(tracker->pendingEventIDs().empty());
    }
    // Every logged event reached the server exactly once, in order.
    EXPECT_EQ(backend.received(), logRecords());
    // Four failures with two events each.
    EXPECT_EQ(backend.received().size(), 8u);
}

TEST_F(TrackerFixture, EventsQueuedDuringAnUploadWaitForTheNextOne)
{
    server.script("events", {.hold = true, .times = 1});
    tracker->track(EventName::snooze, {{"duration_s", 900.0}});
    // The upload must have reached the server before more is tracked; otherwise the next events
    // could travel in the same request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("events") == 1; }, 5000));
    tracker->track(EventName::resume);
    tracker->track(EventName::bar_click, {{"state", "sponsor"}, {"surface", "overlay"}});
    tracker->waitForIdle();
    EXPECT_TRUE(tracker->isUploading());

    server.release("events");
    settle();
    const std::vector<QString> logged = idsOf(logRecords());
    // Only the snooze was in the held request, so its success removes that id alone. The single
    // request counted below shows that finishing an upload does not start another for the events
    // left behind.
    EXPECT_EQ(tracker->pendingEventIDs(), std::vector<QString>(logged.begin() + 1, logged.end()));
    EXPECT_EQ(server.requestsTo("events").size(), 1);

    tracker->track(EventName::disable);
    settle();
    EXPECT_TRUE(tracker->pendingEventIDs().empty());
    EXPECT_EQ(backend.received(), logRecords());
}

TEST_F(TrackerFixture, AtQuitWhatWaitsGoesUpBehindTheUploadUnderWay)
{
    // Left waiting by a failed upload, then queued behind one under way.
    server.script("events", {.status = 500, .times = 1});
    tracker->track(EventName::snooze, {{"duration_s", 900.0}});
    settle();
    server.script("events", {.hold = true, .times = 1});
    tracker->track(EventName::resume);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("events") == 1; }, 5000));
    tracker->track(EventName::activity_hour, {{"hour", 9}});

    // Must return while the upload is still held, because the release follows on this same thread.
    // Unlike in the test above, the waiting event then goes up without a new event to trigger it.
    tracker->sendWaitingEvents();
    server.release("events");
    settle();
    EXPECT_TRUE(tracker->pendingEventIDs().empty());
    // The first request failed with the snooze, the second carried snooze and resume, and the
    // third carries the activity_hour event.
    EXPECT_EQ(server.requestsTo("events").size(), 3);
    EXPECT_EQ(backend.received(), logRecords());
}

TEST_F(TrackerFixture, AtMostFiveHundredWaitAndSuccessRemovesOnlyWhatWasSent)
{
    server.script("events", {.hold = true, .times = 1});
    // The bound is inclusive, so one event more than maxPending is tracked: 501 for a limit of
    // 500. The log keeps them all; the limit applies to the pending list.
    for (int i = 0; i <= EventTracker::maxPending; ++i)
        tracker->track(EventName::presentation_end, {{"app", std::to_string(i)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("events") == 1; }, 5000));
    tracker->waitForIdle();
    const std::vector<QString> logged = idsOf(logRecords());
    ASSERT_EQ(logged.size(), 501u);
    // The 501st dropped the oldest, which the held upload carries.
    EXPECT_EQ(tracker->pendingEventIDs(), std::vector<QString>(logged.begin() + 1, logged.end()));

    // Its success must not take the front of a list that was trimmed meanwhile.
    server.release("events");
    settle();
    EXPECT_EQ(tracker->pendingEventIDs(), std::vector<QString>(logged.begin() + 1, logged.end()));

    tracker->track(EventName::resume);
    settle();
    EXPECT_TRUE(tracker->pendingEventIDs().empty());
    const std::vector<QString> received = idsOf(backend.received());
    // logged[0] arrived with the held upload. The pending list was then full with logged[1] to
    // logged[500], so the extra resume pushed out logged[1], which is never sent. The last upload
    // carries logged[2] onwards and the resume.
    std::vector<QString> expected{logged[0]};
    expected.insert(expected.end(), logged.begin() + 2, logged.end());
    expected.push_back(idsOf(logRecords()).back());
    EXPECT_EQ(received, expected);
}

// A FIFO in the log's place (as a stalled disk would) holds nothing up: it is kept aside with
// one line, the events go to a new log and up to the server, and the quit finds nothing left.
TEST_F(TrackerFixture, AFifoInTheLogsPlaceIsKeptAsideAndEventsGoOn)
{
    const QString log = config.supportFile(EventTracker::logFileName());
    // Opening a FIFO for writing normally blocks until a reader appears, which is how it stands
    // for a stalled disk.
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    // Moves the clock from 09:00:00 to 09:01:15, the time found in the kept file's name below.
    clock.advance(75);
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        tracker->track(EventName::snooze, {{"duration_s", 900.0}});
        // Waits on another thread, so a blocked worker shows up as a failure after five seconds
        // and not as a test that hangs. The future's destructor would block as well, hence the
        // rescue below before it goes out of scope.
        std::future<void> logged = std::async(std::launch::async, [&] { tracker->waitForIdle(); });
        if (logged.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the worker waits on the FIFO";
            // Both ends, left open, so that the worker goes on and can be joined.
            (void)::open(QFile::encodeName(log).constData(), O_RDWR | O_NONBLOCK);
            logged.wait();
        }
        settle();
        tracker->track(EventName::resume);
        settle();
    });

    const QString kept = log + ".unreadable-20260302T090115Z";
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("kept as " + kept)) << lines[0].toStdString();
    struct stat status {};
    // lstat looks at the file without opening it, and shows that the FIFO itself was moved aside,
    // not copied or replaced.
    ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    const std::vector<json> records = logRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "snooze");
    EXPECT_EQ(records[1]["event"], "resume");
    EXPECT_EQ(backend.received(), records);
}
