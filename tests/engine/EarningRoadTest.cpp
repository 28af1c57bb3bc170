#include "EngineWorld.h"

#include <functional>

using namespace tallomar;
using nlohmann::json;
using Phase = SessionClock::Phase;

namespace {

// Where every second that the user was present with the pill in sight went. Kept from what
// the test sees around each step: the profile's count, the state, the requests that left.
struct Ledger {
    qint64 unreported = 0;     // counted and in no ping yet
    qint64 reported = 0;       // in a ping the server accepted
    qint64 beforeStart = 0;    // counted before a session's start answer
    qint64 interrupted = 0;    // counted, then dropped by a second that did not count
    qint64 blocked = 0;        // present while the server was offline or the cap held
    qint64 atStop = 0;         // counted and unreported when the engine stopped
    int failedPings = 0;
    int impressionReplies = 0;

    qint64 accounted() const { return reported + beforeStart + interrupted + blocked + atStop; }
};

struct RoadFixture : ::testing::Test {
    EngineWorld w;
    Ledger ledger;
    std::vector<qint64> balances;

    void SetUp() override
    {
        w.sessions.setImpressionSeconds(30);
        w.sessions.setPingSeconds(10);
        // The server credits the account that owns the device with what its sessions earn.
        w.sessions.onCredited = [this](const QString& token, qint64 impressions, qint64 micros) {
            w.accounts.credit(token, impressions, micros, w.zone);
            ++ledger.impressionReplies;
        };
        QObject::connect(w.earnings.get(), &EarningsStore::changed,
                         [this] { balances.push_back(w.earnings->balanceMicros()); });
    }

    // One step that may tell the clock about a second: a tick, a snooze, a new detection.
    void step(const std::function<void()>& action)
    {
        const auto pingsBefore = w.server.requestsTo("session/ping").size();
        const auto startsBefore = w.server.requestsTo("session/start").size();
        const qint64 presentBefore = w.profileEligibleSeconds();

        action();
        const bool present = w.profileEligibleSeconds() == presentBefore + 1;
        const auto kind = w.engine->state().kind();
        const bool counted = present && kind != BarState::Kind::offline && kind != BarState::Kind::capped;
        if (counted) {
            ledger.unreported += 1;
        } else {
            if (present)
                ledger.blocked += 1;
            ledger.interrupted += ledger.unreported;
            ledger.unreported = 0;
        }

        // A request is on the server's list before its answer is applied.
        w.settle();
        const auto pings = w.server.requestsTo("session/ping").mid(pingsBefore);
        const auto starts = w.server.requestsTo("session/start").mid(startsBefore);
        ASSERT_LE(pings.size() + starts.size(), 1);
        if (!pings.isEmpty()) {
            const json body = json::parse(pings.front().body.toStdString());
            // Every ping carries exactly the seconds counted since the last reset.
            EXPECT_EQ(body.at("eligibleSeconds").get<qint64>(), ledger.unreported);
            if (w.sessionClock().phase() == Phase::offline) {
                ++ledger.failedPings; // the clock keeps its counts
            } else {
                ledger.reported += ledger.unreported;
                ledger.unreported = 0;
            }
        }
        if (!starts.isEmpty() && w.sessionClock().phase() == Phase::running) {
            ledger.beforeStart += ledger.unreported;
            ledger.unreported = 0;
        }
    }
    void tick()
    {
        step([this] { w.scheduler.advance(1); });
    }
};

} // namespace

TEST_F(RoadFixture, EverySecondOfSeveralMinutesIsReportedOrDroppedForAReason)
{
    const PresentationDetector::Detection zoom{"Zoom", "us.zoom.xos", 3};
    step([this] { w.engine->start(); });
    for (int t = 1; t <= 480; ++t) {
        w.input.displayServerSeconds = (t >= 95 && t < 110) ? 400 : 0;
        w.session.locked = t >= 170 && t < 180;
        if (t == 200)
            w.server.script("session/ping", {.status = 500, .body = "{}", .times = 2});
        if (t == 260)
            step([&] { w.engine->setPresentationDetected(zoom); });
        if (t == 275)
            w.engine->setPresentationDetected(std::nullopt);
        if (t == 330)
            step([this] { w.engine->snooze(45); });
        tick();
    }
    const qint64 left = ledger.unreported;
    w.engine->stop();
    ledger.atStop = left;
    ledger.unreported = 0;

    // Every present second is in a ping or was dropped for one of the clock's reasons.
    const qint64 present = w.profileEligibleSeconds();
    // 481 ticks less 15 idle, 10 locked, 15 sharing and 44 snoozed.
    EXPECT_EQ(present, 481 - 15 - 10 - 15 - 44);
    EXPECT_EQ(ledger.accounted(), present);
    EXPECT_EQ(ledger.failedPings, 2);
    EXPECT_GT(ledger.blocked, 0);
    EXPECT_GT(ledger.interrupted, 0);
    EXPECT_EQ(ledger.beforeStart, 1);
    qint64 sentSeconds = 0;
    for (const auto& ping : w.server.requestsTo("session/ping"))
        sentSeconds += json::parse(ping.body.toStdString()).at("eligibleSeconds").get<qint64>();
    EXPECT_GE(sentSeconds, ledger.reported); // the refused pings' seconds were sent too

    // Impressions were credited: the balance grew with each one, the profile counted them.
    const qint64 impressions = w.sessions.impressionsCompleted(EngineWorld::deviceToken);
    EXPECT_GE(impressions, 8);
    EXPECT_EQ(w.profileImpressions(), impressions);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.earnings->totalImpressions() == impressions; }, 5000));
    EXPECT_EQ(w.earnings->balanceMicros(), impressions * 1500);
    EXPECT_TRUE(std::is_sorted(balances.begin(), balances.end()));
    EXPECT_EQ(w.server.requestsTo("me").size(), ledger.impressionReplies);

    // One start and one void per run with an ad; the run cut short by stop() has no void.
    const auto names = EngineWorld::namesOf(w.recorded());
    std::vector<std::string> flow;
    for (const auto& name : names) {
        if (name == "impression_start" || name == "impression_void")
            flow.push_back(name);
    }
    ASSERT_GE(flow.size(), 8u);
    for (std::size_t i = 0; i < flow.size(); ++i)
        EXPECT_EQ(flow[i], i % 2 == 0 ? "impression_start" : "impression_void") << i;
    EXPECT_EQ(flow.back(), "impression_start");
}
