/*
 * Runs the ad engine second by second in a simulated world with a scripted server, and compares
 * the bar state, recorded events, session clock and profile after the ticks. A tick picks the
 * first state that applies, tells the session clock whether the second counts, and records events
 * when a run of counted seconds begins or breaks. Server answers arrive between ticks, so their
 * effect often shows one tick later; tests settle the world or tick once more to see it. Most
 * tests mark the event list first and look at what was added since.
 */
#include "EngineWorld.h"
#include "support/StderrLines.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <functional>
#include <limits>

using namespace tallomar;
using nlohmann::json;
using Phase = SessionClock::Phase;
using Names = std::vector<std::string>;

namespace tallomar {

// Readable failures: "sponsor(standin-aurora 0.0333)", "capped(2026-03-02T14:00:00Z)".
void PrintTo(const BarState& state, std::ostream* out)
{
    auto utc = [](const QDateTime& date) { return date.toUTC().toString(Qt::ISODate).toStdString(); };
    switch (state.kind()) {
    case BarState::Kind::sponsor:
        *out << "sponsor(" << state.asSponsor()->ad.id.toStdString() << " " << state.asSponsor()->progress << ")";
        return;
    case BarState::Kind::noActivity:
        *out << "noActivity(" << rawValue(state.asNoActivity()->reason).toStdString() << ")";
        return;
    case BarState::Kind::snoozed:
        *out << "snoozed(" << (state.asSnoozed()->until ? utc(*state.asSnoozed()->until) : "none") << ")";
        return;
    case BarState::Kind::capped: *out << "capped(" << utc(state.asCapped()->resumesAt) << ")"; return;
    // Kinds without details print as a bare number, which is enough to tell them apart in a
    // failure.
    default: *out << "kind " << int(state.kind()); return;
    }
}

} // namespace tallomar

namespace {

// Two detections that differ in each field, so a test can tell which application an event names.
// The last number comes back as the event's layer.
const PresentationDetector::Detection zoom{"Zoom", "us.zoom.xos", 3};
const PresentationDetector::Detection teams{"Microsoft Teams", "com.microsoft.teams2", 8};

QDateTime madrid(int hour, int minute, int second)
{
    // On this date Madrid is one hour ahead of UTC, so 10:00 here prints as 09:00Z in a failure
    // message.
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute, second), QTimeZone("Europe/Madrid"));
}

// What one tick told the session clock, read from the clock's counts around it.
enum class Told { nothing, eligible, ineligible, suspended };

struct ClockCounts {
    qint64 generation;
    double sinceLastPing;
    double local;
};

ClockCounts countsOf(const SessionClock& clock)
{
    return {clock.generation(), clock.secondsSinceLastPing(), clock.localEligibleSeconds()};
}

Told told(const ClockCounts& before, const ClockCounts& after)
{
    // The generation is compared first because ending a session can also change the counts, which
    // would then be misread as an ordinary second. An unchanged ping timer means the clock was
    // told nothing. The result holds for a single tick only: two eligible ones would raise the
    // local count by 2 and come out as ineligible.
    if (after.generation != before.generation)
        return Told::suspended;
    if (after.sinceLastPing == before.sinceLastPing)
        return Told::nothing;
    return after.local == before.local + 1 ? Told::eligible : Told::ineligible;
}

// Ticks until the clock reaches `phase`, at most `limit` seconds.
void runUntil(EngineWorld& w, Phase phase, int limit = 30)
{
    for (int i = 0; i < limit && w.sessionClock().phase() != phase; ++i)
        w.second();
    // A fatal assertion returns from this helper alone; the calling test carries on and reports
    // its own failures after it.
    ASSERT_EQ(w.sessionClock().phase(), phase);
}

} // namespace

using testsupport::stderrLinesDuring;

TEST(AdEngine, EachTickFollowsThePrecedenceOfItsChecks)
{
    struct Row {
        const char* name;
        std::function<void(EngineWorld&)> prepare; // after startRunning(), before the tick
        // A function and not a value, because the expected ad exists only once the row's world has
        // been built.
        std::function<BarState(EngineWorld&)> state;
        Told told;
        Names events;
        std::optional<std::string> voidReason;
        bool profileCounts;
        bool withoutAds = false;
    };
    auto ad = [](EngineWorld& w) { return Ad::fromJson(w.sessions.ads().front()); };
    // The rows follow the order of the checks, and several switch on lower conditions as well to
    // show that they lose. In the first row the bar stands at 2/60: one second from startRunning()
    // after the session opened, and one from the measured tick.
    const std::vector<Row> rows{
        {"counting", [](EngineWorld&) {},
         [&](EngineWorld& w) { return BarState::sponsor(ad(w), 2.0 / 60); }, Told::eligible, {}, {}, true},
        {"a virtual Mac before everything",
         [](EngineWorld& w) {
             // Signed out and locked at the same time, yet the virtual machine is what shows, and
             // the clock is told nothing, not even to suspend.
             w.device.isVirtualMac = true;
             w.signedIn = false;
             w.session.locked = true;
         },
         [](EngineWorld&) { return BarState::noActivity(IneligibilityReason::virtualMac); }, Told::nothing, {}, {},
         false},
        {"signed out before onboarding",
         [](EngineWorld& w) {
             w.signedIn = false;
             w.onboarding = true;
         },
         [](EngineWorld&) { return BarState::signedOut(); }, Told::suspended, {}, {}, false},
        {"onboarding before the pause",
         [](EngineWorld& w) {
             w.onboarding = true;
             // The snooze breaks the run here, before the events are marked, so the measured tick
             // has no void left to record. The automatic pauses in the rows below work the same
             // way.
             w.engine->snooze(std::nullopt);
         },
         [](EngineWorld&) { return BarState::noActivity(IneligibilityReason::needsOnboarding); }, Told::suspended,
         {}, {}, false},
        {"the snooze before the automatic pause",
         [](EngineWorld& w) {
             w.engine->setPresentationDetected(zoom);
             w.engine->snooze(std::nullopt);
             w.session.locked = true;
         },
         [](EngineWorld&) { return BarState::snoozed(std::nullopt); }, Told::ineligible, {}, {}, false},
        {"the automatic pause before activity",
         [](EngineWorld& w) {
             w.engine->setPresentationDetected(zoom);
             w.session.locked = true;
         },
         [](EngineWorld&) { return BarState::sharing(); }, Told::ineligible, {}, {}, false},
        {"a locked screen",
         [](EngineWorld& w) { w.session.locked = true; },
         [](EngineWorld&) { return BarState::noActivity(IneligibilityReason::screenLocked); }, Told::ineligible,
         {"impression_void"}, "screenLocked", false},
        {"an idle user",
         [](EngineWorld& w) { w.input.displayServerSeconds = 300; },
         [](EngineWorld&) { return BarState::noActivity(IneligibilityReason::idle); }, Told::ineligible,
         {"impression_void"}, "idle", false},
        {"an unreachable server blocks a present user",
         [](EngineWorld& w) {
             // The failed ping turns the phase to offline between ticks, so the void falls into
             // the measured tick. The user is still present, which is why the profile counts a
             // second that the session clock does not.
             w.server.script("session/ping", {.status = 500, .body = "{}"});
             runUntil(w, Phase::offline);
         },
         [](EngineWorld&) { return BarState::offline(); }, Told::ineligible, {"impression_void"}, "offline", true},
        {"the cap blocks a present user",
         [](EngineWorld& w) {
             w.sessions.setCapped(true);
             runUntil(w, Phase::capped);
         },
         // 10:00 in Madrid: the cap holds until 11:00 there.
         [](EngineWorld&) { return BarState::capped(madrid(11, 0, 0)); }, Told::ineligible, {"impression_void"},
         "capped", true},
        {"no sponsor to show", [](EngineWorld&) {}, [](EngineWorld&) { return BarState::noSponsors(); },
         Told::eligible, {}, {}, true, true},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EngineWorld w;
        if (row.withoutAds)
            w.sessions.setAds({});
        w.startRunning();
        ASSERT_EQ(w.sessionClock().phase(), row.withoutAds ? Phase::noInventory : Phase::running);
        row.prepare(w);
        // All baselines are taken after prepare, so whatever it recorded or counted stays out of
        // the comparison.
        const std::size_t mark = w.recorded().size();
        const ClockCounts before = countsOf(w.sessionClock());
        const qint64 profileBefore = w.profileEligibleSeconds();
        QSignalSpy changes(w.engine.get(), &AdEngine::changed);

        w.second();
        // The expected state is built after the tick, from the same world.
        EXPECT_EQ(w.engine->state(), row.state(w));
        EXPECT_GE(changes.count(), 1);
        EXPECT_EQ(told(before, countsOf(w.sessionClock())), row.told);
        const auto events = w.recordedSince(mark);
        EXPECT_EQ(EngineWorld::namesOf(events), row.events);
        if (row.voidReason) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().at("reason"), *row.voidReason);
            EXPECT_EQ(events.back().at("ad_id"), "standin-aurora");
            EXPECT_EQ(events.back().at("completed"), false);
        }
        EXPECT_EQ(w.profileEligibleSeconds() - profileBefore, row.profileCounts ? 1 : 0);
    }
}

TEST(AdEngine, OneStartAndOneVoidPerRunWithTheElapsedTimeAtTheConfiguredLength)
{
    struct Case {
        qint64 sessionLength;
        int counted;
        double elapsed;
    };
    // The recorded time is the run's progress scaled to 60 seconds and rounded: 15 of 30 gives 30,
    // 15 of 60 gives 15, and 1 of 40 gives 1.5, recorded as 2. Progress stops at 1, so 70 of 60
    // gives 60.
    for (const Case c : {Case{30, 15, 30.0}, Case{60, 15, 15.0}, Case{60, 70, 60.0}, Case{40, 1, 2.0}}) {
        SCOPED_TRACE(c.sessionLength);
        EngineWorld w;
        w.sessions.setImpressionSeconds(c.sessionLength);
        // With pings an hour apart, no server answer arrives in the middle of the counted seconds.
        w.sessions.setPingSeconds(3600);
        w.startRunning();
        // One idle second breaks the run that startRunning() began, so the run measured below
        // starts from zero. Its void falls before the mark.
        w.input.displayServerSeconds = 400;
        w.second();
        w.input.displayServerSeconds = 0;
        const std::size_t mark = w.recorded().size();

        w.seconds(c.counted);
        EXPECT_EQ(w.engine->state(),
                  BarState::sponsor(*w.sessionClock().ad(), std::min(1.0, double(c.counted) / c.sessionLength)));
        w.session.locked = true;
        // Three locked seconds in a row must produce a single void; the second after them opens a
        // new run.
        w.seconds(3);
        w.session.locked = false;
        w.second();

        const auto events = w.recordedSince(mark);
        ASSERT_EQ(EngineWorld::namesOf(events), (Names{"impression_start", "impression_void", "impression_start"}));
        EXPECT_EQ(events[0].at("ad_id"), "standin-aurora");
        EXPECT_EQ(events[0].at("sponsor_name"), "Café Aurora");
        EXPECT_EQ(events[1].at("reason"), "screenLocked");
        // The type is checked apart from the value, because a whole number such as 30 could also
        // be written as an integer.
        EXPECT_TRUE(events[1].at("elapsed_s").is_number_float());
        EXPECT_EQ(events[1].at("elapsed_s").get<double>(), c.elapsed);
    }
}

TEST(AdEngine, AReplyCreditsNoMoreImpressionsThanTheCountedSecondsHold)
{
    EngineWorld w;
    w.sessions.setImpressionSeconds(10);
    w.sessions.setPingSeconds(3600);
    w.startRunning();
    w.seconds(25);
    struct Reply {
        const char* name;
        int countedBefore;
        qint64 impressions;
        qint64 credited;
        int logLines;
    };
    // 27 seconds are counted by the first reply: the start tick, startRunning's and 25 more.
    const std::vector<Reply> replies = {
        {"what the seconds hold", 0, 2, 2, 0},
        {"one the server held seconds of from before", 0, 1, 1, 0},
        {"a count no seconds could hold", 20, std::numeric_limits<qint64>::max(), 2, 1},
        {"nothing left to credit", 0, 1, 0, 1},
    };
    qint64 total = 0;
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.name);
        w.seconds(reply.countedBefore);
        // Uses the total before this reply, and must be taken over as given even when the
        // impressions are cut.
        const qint64 balance = 1000 + total;
        const QStringList lines =
            stderrLinesDuring([&] { w.sessionClock().onImpressions(reply.impressions, balance); });
        total += reply.credited;
        EXPECT_EQ(w.profileImpressions(), total);
        EXPECT_EQ(w.earnings->balanceMicros(), balance) << "the balance is the server's to say";
        EXPECT_EQ(lines.filter(QRegularExpression("^\\[motor\\] ")).size(), reply.logLines) << lines.join('\n').toStdString();
    }
}

TEST(AdEngine, ARunThatBeganBeforeTheAdCameRecordsItsStartWhenTheAdShows)
{
    EngineWorld w;
    w.engine->start(); // the first second is counted before the start answer brings the ad
    // Lets the start answer arrive, so the next tick has an ad to show.
    w.settle();
    w.second();
    EXPECT_EQ(EngineWorld::namesOf(w.recorded()), (Names{"app_launched", "impression_start"}));

    // Signed out in the middle of a run: the session ends, nothing is voided.
    const QString sessionId = w.sessionClock().sessionID().value();
    w.signedIn = false;
    w.second();
    EXPECT_EQ(w.engine->state(), BarState::signedOut());
    // The end request travels through the event loop, outside the simulated clock, so the test
    // waits for it in real time, up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.sessions.session(sessionId)->ended; }, 5000));
    w.seconds(2);
    EXPECT_EQ(EngineWorld::namesOf(w.recorded()), (Names{"app_launched", "impression_start"}));

    w.signedIn = true;
    // The first tick has to open a new session, as at launch, and the ad can show on the second.
    w.seconds(2);
    const auto names = EngineWorld::namesOf(w.recorded());
    EXPECT_EQ(names, (Names{"app_launched", "impression_start", "impression_start"}));
    EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);
}

TEST(AdEngine, ASignOutWhileTheFirstStartIsOnItsWayLeavesNoSessionOpen)
{
    EngineWorld w;
    // Holding the answer keeps the request open while the user signs out.
    w.server.script("session/start", {.hold = true});
    w.engine->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.server.heldCount("session/start") == 1; }, 5000));
    EXPECT_TRUE(w.sessionClock().inFlight());

    w.signedIn = false;
    // Moves the scheduler directly, so that a tick passes while the answer is still held.
    w.scheduler.advance(1);
    EXPECT_EQ(w.engine->state(), BarState::signedOut());

    w.server.release();
    w.settle();
    // The server did open a session although the engine had moved on, so the late answer must lead
    // to an end request and not to a running session.
    ASSERT_EQ(w.sessions.sessionIds().size(), 1);
    const QString opened = w.sessions.sessionIds().front();
    // Closed as soon as its answer came, without waiting for another tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.sessions.session(opened)->ended; }, 5000));
    EXPECT_EQ(w.sessionClock().phase(), Phase::idle);
    EXPECT_FALSE(w.sessionClock().sessionID());
    EXPECT_FALSE(w.sessionClock().ad());
}

TEST(AdEngine, ATimedSnoozeEndsOnTheFirstTickAtItsEndAndThatTickGoesOn)
{
    // Begins one second early, so that the tick in startRunning() lands on 10:00:00 and the 600
    // seconds end at exactly 10:10:00.
    EngineWorld w(madrid(9, 59, 59));
    w.startRunning();
    ASSERT_EQ(w.clock.now(), madrid(10, 0, 0));
    const std::size_t mark = w.recorded().size();

    w.engine->snooze(600);
    EXPECT_EQ(w.engine->pause(), (PauseState{madrid(10, 10, 0), true, std::nullopt, false}));
    EXPECT_EQ(w.engine->state(), BarState::snoozed(madrid(10, 10, 0)));
    EXPECT_EQ(w.engine->snoozeRemainingText(), "10 min");
    auto events = w.recordedSince(mark);
    // The run is voided before the snooze is recorded, and the void gives idle as its reason.
    ASSERT_EQ(EngineWorld::namesOf(events), (Names{"impression_void", "snooze"}));
    EXPECT_EQ(events[0].at("reason"), "idle");
    EXPECT_TRUE(events[1].at("duration_s").is_number_float());
    EXPECT_EQ(events[1].at("duration_s").get<double>(), 600.0);

    // The clock now reads 10:09:59. The last remaining second rounds up to a full minute in the
    // text, and the snooze still holds.
    w.seconds(599);
    EXPECT_EQ(w.engine->state(), BarState::snoozed(madrid(10, 10, 0)));
    EXPECT_EQ(w.engine->snoozeRemainingText(), "1 min");
    EXPECT_EQ(w.recordedSince(mark).size(), 2u);

    // An unusual idle time set just before the final tick: finding it in the last status proves
    // that this tick went on to check activity after ending the snooze.
    w.input.displayServerSeconds = 42.7;
    w.second();
    EXPECT_EQ(w.engine->pause(), PauseState{});
    EXPECT_FALSE(w.engine->snoozeRemainingText());
    EXPECT_EQ(w.engine->lastStatus(), (ActivityMonitor::Status{true, std::nullopt, 42.7}));
    EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);
    EXPECT_EQ(EngineWorld::namesOf(w.recordedSince(mark)),
              (Names{"impression_void", "snooze", "resume", "impression_start"}));
}

TEST(AdEngine, ASnoozeUntilResumedLastsUntilResumeWhichTicksAtOnce)
{
    EngineWorld w;
    w.startRunning();
    const std::size_t mark = w.recorded().size();

    w.engine->snooze(std::nullopt);
    EXPECT_EQ(w.engine->state(), BarState::snoozed(std::nullopt));
    EXPECT_FALSE(w.engine->snoozeRemainingText());
    w.seconds(1800);
    EXPECT_TRUE(w.engine->pause().isSnoozed);
    auto events = w.recordedSince(mark);
    ASSERT_EQ(EngineWorld::namesOf(events), (Names{"impression_void", "snooze"}));
    // A snooze without an end is recorded with a duration of -1, so the field stays a number.
    EXPECT_EQ(events[1].at("duration_s").get<double>(), -1.0);

    // Inside an automatic pause the first resume ends the snooze, the second overrides.
    w.engine->setPresentationDetected(zoom);
    w.engine->resume();
    EXPECT_EQ(w.engine->state(), BarState::sharing());
    w.engine->resume();
    EXPECT_EQ(w.engine->pause(), (PauseState{std::nullopt, false, std::nullopt, true}));
    EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);

    // Nothing paused: still recorded, still a tick.
    const ClockCounts before = countsOf(w.sessionClock());
    w.engine->resume();
    EXPECT_EQ(told(before, countsOf(w.sessionClock())), Told::eligible);
    // The presentation begins while the run is already broken, so there is no second void. The
    // last resume finds a run in progress and records no new start.
    EXPECT_EQ(EngineWorld::namesOf(w.recordedSince(mark)),
              (Names{"impression_void", "snooze", "presentation_start", "resume", "resume", "impression_start",
                     "resume"}));
}

TEST(AdEngine, TheCapHoldsUntilTheTopOfTheNextLocalHour)
{
    struct Case {
        const char* zone;
        QTime cappedAt;
        QTime resumesAt;
    };
    // Kolkata and Kathmandu are 5:30 and 5:45 ahead of UTC, so rounding in UTC would go wrong:
    // 14:35:10 in Kolkata is 09:05:10 UTC, whose next full hour is 15:30 there, not 15:00. The
    // Kathmandu case also crosses midnight.
    for (const Case c : {Case{"Europe/Madrid", QTime(14, 35, 10), QTime(15, 0)},
                         Case{"Asia/Kolkata", QTime(14, 35, 10), QTime(15, 0)},
                         Case{"Asia/Kathmandu", QTime(23, 15, 10), QTime(0, 0)}}) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        const QDateTime cappedAt(QDate(2026, 3, 2), c.cappedAt, zone);
        // Midnight belongs to the following day, so that case takes 3 March.
        const QDateTime resumesAt = c.resumesAt == QTime(0, 0) ? QDateTime(QDate(2026, 3, 3), c.resumesAt, zone)
                                                                : QDateTime(QDate(2026, 3, 2), c.resumesAt, zone);
        EngineWorld w(cappedAt.addSecs(-5)); // the first ping goes 5 seconds after the start
        w.zone = zone;
        w.sessions.setCapped(true);
        w.startRunning();
        runUntil(w, Phase::capped);
        ASSERT_EQ(w.sessionClock().cappedAt(), cappedAt);
        const qint64 profileBefore = w.profileEligibleSeconds();
        w.second(); // the answer came after the tick that sent the ping
        EXPECT_EQ(w.engine->state(), BarState::capped(resumesAt));

        // One second has passed since the cap, and this stops one short of the hour. For Madrid,
        // 14:35:10 to 15:00 is 1490 seconds: 1 + 1488 leads to 14:59:59, and the profile has
        // counted 1489 while the session clock counted none.
        w.scheduler.advance(double(cappedAt.secsTo(resumesAt) - 2));
        EXPECT_EQ(w.clock.now(), resumesAt.addSecs(-1));
        EXPECT_EQ(w.engine->state(), BarState::capped(resumesAt));
        EXPECT_EQ(w.sessionClock().localEligibleSeconds(), 0);
        EXPECT_EQ(w.profileEligibleSeconds() - profileBefore, cappedAt.secsTo(resumesAt) - 1);

        // From the top of the hour seconds count again, though the phase is still capped.
        w.sessions.setCapped(false);
        w.scheduler.advance(1);
        EXPECT_EQ(w.sessionClock().phase(), Phase::capped);
        EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);
        // The phase changes when the server answers, which takes a settled world and not just the
        // passing of the hour.
        w.settle();
        w.second();
        EXPECT_EQ(w.sessionClock().phase(), Phase::running);
        EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);
    }
}

TEST(AdEngine, APresentationPausesUntilItEndsOrTheUserResumes)
{
    EngineWorld w;
    w.startRunning();
    const std::size_t mark = w.recorded().size();

    w.engine->setPresentationDetected(zoom);
    EXPECT_EQ(w.engine->pause().autoPausedBy, "Zoom");
    EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor); // the next tick shows it
    auto events = w.recordedSince(mark);
    ASSERT_EQ(EngineWorld::namesOf(events), (Names{"impression_void", "presentation_start"}));
    // A presentation voids the run at once, ahead of its own start event, with barHidden as the
    // reason.
    EXPECT_EQ(events[0].at("reason"), "barHidden");
    EXPECT_EQ(events[1].at("app"), "Zoom");
    EXPECT_EQ(events[1].at("bundle_id"), "us.zoom.xos");
    EXPECT_TRUE(events[1].at("layer").is_number_integer());
    EXPECT_EQ(events[1].at("layer"), 3);
    w.second();
    EXPECT_EQ(w.engine->state(), BarState::sharing());

    // Another application while paused goes unreported; the end names the first.
    w.engine->setPresentationDetected(teams);
    w.second();
    EXPECT_EQ(w.engine->pause().autoPausedBy, "Zoom");
    w.engine->setPresentationDetected(std::nullopt);
    // The pause is cleared by the call itself, while the bar needs the next tick to catch up.
    EXPECT_EQ(w.engine->pause(), PauseState{});
    w.second();
    EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);
    events = w.recordedSince(mark);
    ASSERT_EQ(EngineWorld::namesOf(events),
              (Names{"impression_void", "presentation_start", "presentation_end", "impression_start"}));
    EXPECT_EQ(events[2].at("app"), "Zoom");

    // Resumed during a detection: earning goes on until the detection ends, which ends the override.
    const std::size_t again = w.recorded().size();
    w.engine->setPresentationDetected(zoom);
    w.engine->resume();
    EXPECT_EQ(w.engine->pause(), (PauseState{std::nullopt, false, std::nullopt, true}));
    EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);
    // With the override in force, another application does not bring the pause back.
    w.engine->setPresentationDetected(teams);
    w.second();
    EXPECT_EQ(w.engine->state().kind(), BarState::Kind::sponsor);
    // No presentation_end is recorded this time, because the resume had already ended the pause.
    // What ends here is the override, so the next detection pauses again.
    w.engine->setPresentationDetected(std::nullopt);
    EXPECT_EQ(w.engine->pause(), PauseState{});
    w.engine->setPresentationDetected(teams);
    w.second();
    EXPECT_EQ(w.engine->state(), BarState::sharing());
    EXPECT_EQ(EngineWorld::namesOf(w.recordedSince(again)),
              (Names{"impression_void", "presentation_start", "resume", "impression_start", "impression_void",
                     "presentation_start"}));
}

TEST(AdEngine, RemainingTimeTexts)
{
    // Time is rounded up to whole minutes before it is split: 61 seconds give 2 min, and 3599 give
    // 60 minutes, shown as 1 h. Minutes are dropped when they are zero, hours do not turn into
    // days, and a negative remainder reads as 0 min.
    const std::vector<std::pair<double, QString>> cases{
        {-5, "0 min"},  {0, "0 min"},     {0.5, "1 min"},        {59, "1 min"},   {60, "1 min"},
        {61, "2 min"},  {3599, "1 h"},    {3600, "1 h"},         {3660, "1 h 1 min"}, {5400, "1 h 30 min"},
        {7200, "2 h"},  {86400, "24 h"},  {86401, "24 h 1 min"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(AdEngine::remainingText(seconds), text) << seconds;
}

TEST(AdEngine, StartRecordsTheLaunchTicksAtOnceAndEverySecondUntilStopped)
{
    EngineWorld w;
    w.input.displayServerSeconds = 400;
    // Attached before start(), because the first tick happens inside that call.
    QSignalSpy changes(w.engine.get(), &AdEngine::changed);
    EXPECT_EQ(w.engine->state(), BarState::connecting());
    EXPECT_EQ(w.engine->lastStatus(), (ActivityMonitor::Status{false, IneligibilityReason::idle, 0}));

    w.engine->start();
    const auto events = w.recorded();
    ASSERT_EQ(EngineWorld::namesOf(events), Names{"app_launched"});
    const json payload = w.device.eventPayload();
    // Checks that the launch event carries the whole device payload, while leaving room for
    // further fields.
    for (const auto& [key, value] : payload.items())
        EXPECT_EQ(events[0].at(key), value) << key;
    EXPECT_EQ(w.engine->state(), BarState::noActivity(IneligibilityReason::idle));
    // The pause, the status and the state, each heard.
    EXPECT_EQ(changes.count(), 3);

    // The same state again is heard again, every second.
    w.seconds(3);
    // Four ticks with three signals each.
    EXPECT_EQ(changes.count(), 12);

    // Telemetry hears of activity from the first present second on.
    EXPECT_TRUE(w.analytics.captured.empty());
    // The idle ticks above captured nothing, so the single event can be tied to this second.
    w.input.displayServerSeconds = 0;
    w.second();
    ASSERT_EQ(w.analytics.captured.size(), 1u);
    EXPECT_EQ(w.analytics.captured[0].event, "mac_app_active");
    w.second();
    const QString sessionId = w.sessionClock().sessionID().value();
    w.engine->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.sessions.session(sessionId)->ended; }, 5000));
    // No timer may outlive stop(); the five seconds below confirm that nothing is heard from the
    // engine afterwards.
    EXPECT_EQ(w.scheduler.activeCount(), 0);
    const int heard = changes.count();
    w.seconds(5);
    EXPECT_EQ(changes.count(), heard);

    // A second stop finds nothing to end and records nothing.
    w.engine->stop();
    w.seconds(1);
    EXPECT_EQ(w.server.requestsTo("session/end").size(), 1);
    // Stopping closes the open hour, hence activity_hour, but it does not void the run. The second
    // stop adds neither an event nor another end request.
    EXPECT_EQ(EngineWorld::namesOf(w.recorded()), (Names{"app_launched", "impression_start", "activity_hour"}));
}

TEST(AdEngine, AVirtualMacNeverEarns)
{
    EngineWorld w;
    w.device.isVirtualMac = true;
    w.engine->start();
    w.seconds(30);
    EXPECT_EQ(w.engine->state(), BarState::noActivity(IneligibilityReason::virtualMac));
    // The launch is recorded all the same; what stays away is a session and any impression.
    EXPECT_EQ(EngineWorld::namesOf(w.recorded()), Names{"app_launched"});
    EXPECT_TRUE(w.server.requestsTo("session/start").isEmpty());
}

TEST(AdEngine, FastModeWritesOneDebugLinePerTick)
{
    EngineWorld w(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), true);
    // One counted second of six is 16.67 percent, printed as 16%, so the line shows that the
    // figure is cut and not rounded. The idle time of 12.9 printed as 12s shows the same.
    w.sessions.setImpressionSeconds(6);
    w.input.displayServerSeconds = 12.9;
    w.engine->debugBarFrame = [] { return QStringLiteral("x=10 y=0 w=180"); };

    QStringList lines = stderrLinesDuring([&] {
        // Virtual for the start tick alone, so the first line shows that state and the later ones
        // an ordinary launch.
        w.device.isVirtualMac = true;
        w.engine->start();
        w.device.isVirtualMac = false;
        w.second();
        w.second();
        w.session.locked = true;
        w.second();
    });
    lines = lines.filter(QRegularExpression("^\\[tick\\] "));
    const QString session = w.sessionClock().sessionID().value().left(8);
    // The second tick still says connecting, since the session is only being opened, and the ad
    // appears on the third. The elig count starts over with the session, so it reads 1 on both
    // lines, and falls to 0 on the locked tick.
    EXPECT_EQ(lines, (QStringList{
                         "[tick] state=noActivity(virtualMac) idle=0s eligible=false fase=idle ses=— seq=0 elig=0 "
                         "pend=0 saldo=0µ bar=[x=10 y=0 w=180]",
                         "[tick] state=connecting idle=12s eligible=true fase=idle ses=— seq=0 elig=1 pend=0 "
                         "saldo=0µ bar=[x=10 y=0 w=180]",
                         "[tick] state=sponsor(Café Aurora 16%) idle=12s eligible=true fase=running ses=" + session +
                             " seq=0 elig=1 pend=0 saldo=0µ bar=[x=10 y=0 w=180]",
                         "[tick] state=noActivity(screenLocked) idle=12s eligible=false fase=running ses=" + session +
                             " seq=0 elig=0 pend=0 saldo=0µ bar=[x=10 y=0 w=180]",
                     }));

    // The control: a world without fast mode must print no tick lines.
    EngineWorld quiet;
    EXPECT_TRUE(stderrLinesDuring([&] {
                    quiet.engine->start();
                    quiet.settle();
                }).filter(QRegularExpression("^\\[tick\\] ")).isEmpty());
}
