#include "support/AwaitTask.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/ManualClock.h"
#include "support/TestConfig.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/HttpError.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/engine/SessionClock.h"
#include "tallomar/engine/StartResponse.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace tallomar;
using nlohmann::json;
using Phase = SessionClock::Phase;

namespace {

// The top of the sequence range, from which one more step would overflow.
constexpr qint64 largest = std::numeric_limits<qint64>::max();

// Starts with a listening server, a known device and a fresh clock. The config and defaults used
// below come from the TestConfig base.
struct SessionClockFixture : ::testing::Test, testing_support::TestConfig {
    SessionClockFixture() : TestConfig("2.3.4") {}
    // The order of the members counts: they are built downwards and destroyed upwards. The
    // keychain is built from secrets and time, and the clock, which is handed http, the keychain
    // and time, goes before them.
    platform::sim::FakeSecretStore secrets;
    platform::sim::ManualClock time;
    Keychain keychain{secrets, time};
    standin::Server server;
    standin::SessionBackend& backend = server.add<standin::SessionBackend>();
    HttpClient http;
    std::unique_ptr<SessionClock> clock;

    // One (count, balance) pair for each onImpressions call, so a test sees both the values and
    // how often the clock called.
    std::vector<std::pair<qint64, qint64>> impressions;
    int tokenRejections = 0;
    int macSessionsGone = 0;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The address is read after listen() has succeeded and stored before makeClock() builds
        // the clock.
        ASSERT_TRUE(defaults.set("apiBaseURL", server.baseUrl().toString()));
        backend.addDeviceToken("device-1");
        // With these two values a full ping of 60 seconds completes 60 / 30 = 2 impressions worth
        // 2 * 1500 = 3000 micros, the figure the balances below build on.
        backend.setImpressionSeconds(30);
        backend.setMicrosPerImpression(1500);
        makeClock();
    }

    // Also called in the middle of a test to begin again: it puts back a token that a 401 or a
    // test removed, and zeroes what the callbacks recorded. The server keeps its sessions,
    // balance, scripts and request list, so a test that counts requests clears them itself.
    void makeClock()
    {
        ASSERT_TRUE(QCoro::waitFor(keychain.set(QString("device-1"), Keychain::Key::deviceToken)));
        clock = std::make_unique<SessionClock>(http, config, keychain, time);
        impressions.clear();
        tokenRejections = 0;
        macSessionsGone = 0;
        clock->onImpressions = [this](qint64 count, qint64 balance) { impressions.emplace_back(count, balance); };
        clock->onDeviceTokenRejected = [this] { ++tokenRejections; };
        clock->onMacSessionGone = [this] { ++macSessionsGone; };
    }

    // Until the request in flight, if any, is answered and applied.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !clock->inFlight(); })); }

    // One engine second; a request it starts is answered before the next second.
    void second(bool eligible = true)
    {
        // The time moves before the tick, so an answer applied in this second carries the time a
        // test reads afterwards from time.now(); the cappedAt() checks compare the two for
        // equality.
        time.advance(1);
        clock->tick(eligible);
        settle();
    }
    void seconds(int count, bool eligible = true)
    {
        for (int i = 0; i < count; ++i)
            second(eligible);
    }
    // A second whose request stays unanswered.
    void secondInFlight(bool eligible = true)
    {
        // Meant for use under a held script: settle() would wait here for an answer that does not
        // come until release().
        time.advance(1);
        clock->tick(eligible);
    }

    // Seconds until the next request goes out (it is then answered); 0 when none within `limit`.
    int secondsUntilRequest(bool eligible, int limit = 300)
    {
        // Requests to any endpoint count, so a new start ends the wait as a ping does. The seconds
        // spent waiting are real ticks: eligible ones add to what the next ping reports.
        const auto before = server.requests().size();
        for (int i = 1; i <= limit; ++i) {
            second(eligible);
            if (server.requests().size() > before)
                return i;
        }
        // The default limit of 300 lies well above the longest back-off expected here, 120
        // seconds, so 0 can be read as no request coming.
        return 0;
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. The caller goes
    // on after a failure, with an empty id if there is no session.
    QString startSession()
    {
        second();
        EXPECT_EQ(clock->phase(), Phase::running);
        return clock->sessionID().value_or("");
    }

    int count(const QString& endpoint) const { return int(server.requestsTo(endpoint).size()); }
    // Needs at least one request to the endpoint since the last clearRequests(): last() on an
    // empty list is not allowed.
    json lastBody(const QString& endpoint) const { return json::parse(server.requestsTo(endpoint).last().body.toStdString()); }
    // The id is the one the clock holds now, so this matches only while the session that sent the
    // ping is still held. The whole object is compared, so a field too many in the body fails as
    // well.
    json ping(qint64 seq, qint64 eligibleSeconds, bool interrupted) const
    {
        return {{"sessionId", clock->sessionID().value_or("").toStdString()},
                {"seq", seq},
                {"eligibleSeconds", eligibleSeconds},
                {"interrupted", interrupted}};
    }
    // An id the backend does not know gives a default Session, so a check on it reads plain values
    // instead of an empty optional.
    standin::SessionBackend::Session serverSession(const QString& id) const
    {
        return backend.session(id).value_or(standin::SessionBackend::Session{});
    }
};

} // namespace

TEST_F(SessionClockFixture, CountsSecondsAndPingsAtTheInterval)
{
    // An ineligible second does not open a session; the first eligible one does.
    second(false);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(clock->phase(), Phase::idle);

    // The seconds counted before and while the start is out are dropped with its answer.
    server.script("session/start", {.hold = true});
    secondInFlight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(clock->inFlight());
    for (int i = 0; i < 3; ++i)
        secondInFlight();
    EXPECT_EQ(count("session/start"), 1);
    // One second that sent the start and three more while it was out. They count locally, but none
    // of them sends a second start.
    EXPECT_EQ(clock->localEligibleSeconds(), 4);
    // Cleared before the release, so that requests sent after this answer are not held in turn.
    // The request already held stays held until release().
    server.clearScripts();
    server.release();
    settle();
    EXPECT_EQ(clock->phase(), Phase::running);
    EXPECT_EQ(clock->sessionID(), backend.sessionIds().value(0));
    EXPECT_EQ(clock->ad(), Ad::fromJson(backend.ads()[0]));
    EXPECT_EQ(clock->impressionSeconds(), 30);
    EXPECT_EQ(clock->localEligibleSeconds(), 0);

    // The ping goes on the 60th second after the start's answer.
    seconds(59);
    EXPECT_EQ(count("session/ping"), 0);
    second();
    ASSERT_EQ(count("session/ping"), 1);
    // The first ping carries seq 1, as a new session stands at 0. Its 60 seconds are two
    // impressions with nothing left over, hence 3000 micros and 0 pending.
    EXPECT_EQ(lastBody("session/ping"), ping(1, 60, false));
    EXPECT_EQ(impressions, (std::vector<std::pair<qint64, qint64>>{{2, 3000}}));
    EXPECT_EQ(clock->balanceMicros(), 3000);
    EXPECT_EQ(clock->serverPendingSeconds(), 0);

    // An ineligible second drops what was counted and marks the run broken.
    seconds(12);
    // 12 + 1 + 47 = 60: the ineligible second still counts towards the ping interval, though not
    // towards the seconds reported. The ping therefore leaves on time with 47 seconds, of which 47
    // - 30 = 17 stay pending.
    second(false);
    EXPECT_EQ(clock->localEligibleSeconds(), 0);
    EXPECT_TRUE(clock->interruptedSinceLastPing());
    seconds(47);
    ASSERT_EQ(count("session/ping"), 2);
    EXPECT_EQ(lastBody("session/ping"), ping(2, 47, true));
    EXPECT_EQ(clock->serverPendingSeconds(), 17);
    EXPECT_FALSE(clock->interruptedSinceLastPing());

    // Seconds counted while a ping is out are not reported, and not kept.
    seconds(59);
    server.script("session/ping", {.hold = true});
    secondInFlight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }));
    for (int i = 0; i < 3; ++i)
        secondInFlight();
    EXPECT_EQ(count("session/ping"), 3);
    server.clearScripts();
    server.release();
    settle();
    EXPECT_EQ(lastBody("session/ping"), ping(3, 60, false));
    EXPECT_EQ(clock->localEligibleSeconds(), 0);
    EXPECT_EQ(clock->serverPendingSeconds(), 17); // (17 + 60) % 30

    // Away with seconds held by the server: the interruption alone is reported, once.
    second(false);
    // The clock drops its own copy of the pending seconds at once. The server learns of the break
    // from the next ping.
    EXPECT_TRUE(clock->interruptedSinceLastPing());
    EXPECT_EQ(clock->serverPendingSeconds(), 0);
    // The interval runs from the last answer, not from the sending: the 3 seconds the ping was out
    // do not shorten it, and 1 + 59 = 60 ineligible seconds pass before the next one.
    EXPECT_EQ(secondsUntilRequest(false), 59);
    EXPECT_EQ(lastBody("session/ping"), ping(4, 0, true));
    EXPECT_EQ(secondsUntilRequest(false), 0);
    EXPECT_EQ(serverSession(*clock->sessionID()).pendingSeconds, 0);
}

TEST_F(SessionClockFixture, RefusalsAndFailuresSetPhaseBackOffTokenAndCallbacks)
{
    // One refusal or failure and the state expected after it. The defaults describe a refused ping
    // that costs nothing: session, ad, token and seconds kept, and a request again on the next
    // second.
    struct Case {
        const char* name;
        QString endpoint;
        standin::Script reply;
        Phase phase;
        bool sessionKept = true;
        bool adKept = true;
        double countsAfter = 60; // the refused ping's seconds, still to report
        // Empty means the text is not compared; that some message is set is still checked.
        QString message{};
        int secondsToNextRequest = 1; // 0: none
        // The conflict's expectedAbove becomes the clock's seq plus one: 7 sets it to 8, and the
        // next ping goes out with 9. Unset skips the check.
        std::optional<qint64> nextSeq{};
        bool tokenKept = true;
        int tokenRejections = 0;
        int macSessionsGone = 0;
        std::vector<std::pair<qint64, qint64>> impressions{};
        qint64 balance = 0;
        bool engineBlocks = false; // offline: the engine hands the clock no counted seconds
    };
    // Answers a single request with the given status and body; the backend's own handling takes
    // over after that.
    const auto refuse = [](int status, const char* body) { return standin::Script{.status = status, .body = body, .times = 1}; };
    // The rows fall into groups by what the clock gives up. A 401 costs the token and stops the
    // requests, a 403 costs session and ad, and a 404 or a 409 without expectedAbove costs the
    // session but not the ad. A 429 only delays, a 503 takes the ad, and failures or unreadable
    // replies lead to offline with a retry after 15 seconds. Impressions in a 503 are taken only
    // together with a balance: then the counted seconds are dropped and the next request comes
    // after 60 seconds, not 45.
    const Case cases[] = {
        {.name = "401", .endpoint = "session/ping", .reply = refuse(401, R"({"error":"unknown device"})"),
         .phase = Phase::needsAccount, .sessionKept = false, .adKept = false, .message = "unknown device",
         .secondsToNextRequest = 0, .tokenKept = false, .tokenRejections = 1},
        {.name = "401 to a start", .endpoint = "session/start", .reply = refuse(401, ""), .phase = Phase::needsAccount,
         .sessionKept = false, .adKept = false, .countsAfter = 1, .message = "error 401", .secondsToNextRequest = 0,
         .tokenKept = false, .tokenRejections = 1},
        {.name = "403 mac_session_required", .endpoint = "session/ping",
         .reply = refuse(403, R"({"error":"renueva","code":"mac_session_required"})"), .phase = Phase::needsAccount,
         .sessionKept = false, .adKept = false, .message = "renueva", .macSessionsGone = 1},
        {.name = "403 other", .endpoint = "session/ping", .reply = refuse(403, R"({"code":"banned"})"),
         .phase = Phase::needsAccount, .sessionKept = false, .adKept = false, .message = "error 403"},
        {.name = "404", .endpoint = "session/ping", .reply = refuse(404, ""), .phase = Phase::idle, .sessionKept = false,
         .message = "error 404"},
        {.name = "409 without expectedAbove", .endpoint = "session/ping", .reply = refuse(409, "{}"), .phase = Phase::idle,
         .sessionKept = false, .message = "error 409"},
        {.name = "409 expectedAbove 7", .endpoint = "session/ping", .reply = refuse(409, R"({"expectedAbove":7})"),
         .phase = Phase::running, .message = "error 409", .nextSeq = 9},
        {.name = "429 retryAfter 30", .endpoint = "session/ping", .reply = refuse(429, R"({"retryAfterSeconds":30})"),
         .phase = Phase::running, .message = "error 429", .secondsToNextRequest = 30},
        {.name = "429", .endpoint = "session/ping", .reply = refuse(429, ""), .phase = Phase::running,
         .message = "error 429", .secondsToNextRequest = 10},
        {.name = "503", .endpoint = "session/ping", .reply = refuse(503, ""), .phase = Phase::noInventory,
         .adKept = false, .message = "error 503", .secondsToNextRequest = 120},
        {.name = "503 to a start", .endpoint = "session/start", .reply = refuse(503, R"({"retryAfterSeconds":45})"),
         .phase = Phase::noInventory, .sessionKept = false, .adKept = false, .countsAfter = 1, .message = "error 503",
         .secondsToNextRequest = 45},
        {.name = "503 with balance and impressions", .endpoint = "session/ping",
         .reply = refuse(503, R"({"retryAfterSeconds":45,"impressionsCompleted":2,"balanceMicros":12500})"),
         .phase = Phase::noInventory, .adKept = false, .countsAfter = 0, .message = "error 503",
         .secondsToNextRequest = 60, .impressions = {{2, 12500}}, .balance = 12500},
        {.name = "503 with impressions, no balance", .endpoint = "session/ping",
         .reply = refuse(503, R"({"retryAfterSeconds":45,"impressionsCompleted":2})"), .phase = Phase::noInventory,
         .adKept = false, .message = "error 503", .secondsToNextRequest = 45},
        {.name = "503 with a balance, no impressions", .endpoint = "session/ping",
         .reply = refuse(503, R"({"balanceMicros":700})"), .phase = Phase::noInventory, .adKept = false,
         .message = "error 503", .secondsToNextRequest = 120, .balance = 700},
        {.name = "500", .endpoint = "session/ping", .reply = refuse(500, R"({"error":"se cayó"})"), .phase = Phase::offline,
         .message = "se cayó", .secondsToNextRequest = 15, .engineBlocks = true},
        {.name = "302", .endpoint = "session/ping", .reply = refuse(302, ""), .phase = Phase::offline,
         .message = "error 302", .secondsToNextRequest = 15, .engineBlocks = true},
        {.name = "no reply", .endpoint = "session/ping", .reply = {.drop = true}, .phase = Phase::offline,
         .message = HttpError(HttpError::Kind::connectionLost).description(), .secondsToNextRequest = 15,
         .engineBlocks = true},
        {.name = "ping reply that does not read", .endpoint = "session/ping",
         .reply = refuse(200, R"({"impressionsCompleted":0,"pendingSeconds":0,"balanceMicros":0,"capped":false,"nextPingSeconds":60})"),
         .phase = Phase::offline, .message = "creditedSeconds: missing", .secondsToNextRequest = 15, .engineBlocks = true},
        {.name = "start reply that does not read", .endpoint = "session/start", .reply = refuse(204, ""),
         .phase = Phase::offline, .sessionKept = false, .adKept = false, .countsAfter = 1, .secondsToNextRequest = 15,
         .engineBlocks = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeClock();
        server.script(c.endpoint, c.reply);
        // For a row about session/start this second is itself the refused request. For a ping row
        // it opens the session, and the 60 seconds below lead to the refused ping.
        second();
        if (c.endpoint == "session/ping") {
            ASSERT_EQ(clock->phase(), Phase::running);
            seconds(60);
            ASSERT_GE(count("session/ping"), 1);
        }
        // From here the backend answers by itself, and the request list holds only what the clock
        // sends after the refusal.
        server.clearScripts();
        server.clearRequests();

        EXPECT_EQ(clock->phase(), c.phase);
        EXPECT_EQ(clock->cappedAt(), std::nullopt);
        EXPECT_EQ(clock->sessionID().has_value(), c.sessionKept);
        EXPECT_EQ(clock->ad().has_value(), c.adKept);
        EXPECT_EQ(clock->localEligibleSeconds(), c.countsAfter);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(clock->lastServerMessage(), c.message);
        }
        EXPECT_TRUE(clock->lastServerMessage().has_value());
        EXPECT_EQ(keychain.get(Keychain::Key::deviceToken).has_value(), c.tokenKept);
        // Looks in the store beneath the keychain too, so a token forgotten only in memory would
        // fail.
        EXPECT_EQ(secrets.item("device_token").has_value(), c.tokenKept);
        EXPECT_EQ(tokenRejections, c.tokenRejections);
        EXPECT_EQ(macSessionsGone, c.macSessionsGone);
        EXPECT_EQ(impressions, c.impressions);
        EXPECT_EQ(clock->balanceMicros(), c.balance);

        // An offline clock has to try again on ineligible seconds, since the engine gives it no
        // others then. If it waited for an eligible one, it would never come back.
        EXPECT_EQ(secondsUntilRequest(!c.engineBlocks), c.secondsToNextRequest);
        if (c.nextSeq) {
            ASSERT_EQ(count("session/ping"), 1);
            EXPECT_EQ(lastBody("session/ping")["seq"], *c.nextSeq);
            // The 60 seconds of the refused ping and the one that sent this ping: a refusal
            // without credit loses none.
            EXPECT_EQ(lastBody("session/ping")["eligibleSeconds"], 61);
        }
        // Otherwise this row's follow-up ping would satisfy the next row's check that a ping was
        // sent.
        server.clearRequests();
    }
}

TEST_F(SessionClockFixture, AConflictAtTheTopOfTheSequenceStartsANewSession)
{
    // The two values sit on either side of the limit. For the largest, expectedAbove + 1 does not
    // fit and the session goes with the answer; one below it, seq lands exactly on the largest
    // value and the session lasts until the next ping is due.
    for (const qint64 expectedAbove : {largest, largest - 1}) {
        SCOPED_TRACE(expectedAbove);
        makeClock();
        const QString first = startSession();
        server.script("session/ping", {.status = 409, .body = QByteArray::fromStdString(json{{"expectedAbove", expectedAbove}}.dump()),
                                       .times = 1});
        seconds(60);
        if (expectedAbove == largest - 1) {
            EXPECT_EQ(clock->seq(), largest);
            // No ping can go above it: the session is given up, like one the server forgot.
            const int pings = count("session/ping");
            // The 60 refused seconds are still counted, so a ping is due on this tick. With no
            // higher seq to give it, the clock drops the session and sends nothing; the start
            // follows on the next eligible second.
            second();
            EXPECT_EQ(count("session/ping"), pings);
        }
        EXPECT_EQ(clock->phase(), Phase::idle);
        EXPECT_FALSE(clock->sessionID());
        second();
        EXPECT_EQ(clock->phase(), Phase::running);
        EXPECT_NE(clock->sessionID(), first);
        EXPECT_EQ(clock->seq(), 0);
    }
}

TEST_F(SessionClockFixture, SuspendEndsTheSessionAndDropsLateReplies)
{
    // Without a session nothing is sent.
    clock->suspend();
    // The generation rises with each suspend(), also when there is no session to end.
    EXPECT_EQ(clock->generation(), 1);
    EXPECT_EQ(clock->phase(), Phase::idle);

    const QString session = startSession();
    seconds(59);
    server.script("session/ping", {.hold = true});
    secondInFlight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }));

    clock->suspend();
    EXPECT_EQ(clock->generation(), 2);
    EXPECT_EQ(clock->phase(), Phase::idle);
    EXPECT_FALSE(clock->sessionID());
    EXPECT_FALSE(clock->ad());
    EXPECT_EQ(clock->seq(), 0);
    // Suspending forgets the session but does not cancel the ping: it counts as in flight until
    // its answer comes. The end request does not wait for it.
    EXPECT_TRUE(clock->inFlight());
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverSession(session).ended; }));
    EXPECT_EQ(lastBody("session/end"), (json{{"sessionId", session.toStdString()}}));

    // While the ping is out, seconds count but start nothing.
    secondInFlight();
    EXPECT_EQ(count("session/start"), 1);

    server.clearScripts();
    server.release();
    settle();
    // The server did credit the held ping, 2 * 1500 micros. The clock must ignore that, as the
    // session the answer belongs to is no longer its own.
    EXPECT_EQ(backend.balanceMicros("device-1"), 3000); // what the late reply said
    EXPECT_EQ(clock->balanceMicros(), 0);
    EXPECT_TRUE(impressions.empty());
    EXPECT_EQ(clock->phase(), Phase::idle);
    EXPECT_EQ(clock->serverPendingSeconds(), 0);
    // The second counted after suspend() survives. An answer that is applied sets the count to 0,
    // so a 1 here shows that the late one touched nothing.
    EXPECT_EQ(clock->localEligibleSeconds(), 1);

    // A start answered after suspend() opened a session nobody holds: it is ended.
    clock->suspend();
    server.script("session/start", {.hold = true});
    secondInFlight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }));
    clock->suspend();
    // The backend opens the session before its reply is released, so the id is known here but not
    // to the clock. That is why suspend() sends no end yet: the count below is still 1, and the
    // end follows once the answer brings the id.
    const QString orphan = backend.sessionIds().last();
    EXPECT_EQ(count("session/end"), 1);
    server.clearScripts();
    server.release();
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverSession(orphan).ended; }));
    EXPECT_EQ(clock->phase(), Phase::idle);
    EXPECT_FALSE(clock->sessionID());
    EXPECT_FALSE(clock->ad());
}

TEST_F(SessionClockFixture, AReplyForAClockThatIsGoneIsDropped)
{
    startSession();
    seconds(59);
    // A 401 is the telling reply: applied, it would remove the device token, which the last check
    // looks for.
    server.script("session/ping", {.status = 401, .hold = true});
    secondInFlight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }));
    // From here settle() and second() must not be called, since both use the clock.
    clock.reset();
    server.clearScripts();
    server.release();
    // A later request on the same client is answered after the held one.
    SessionApi api{http, config};
    // Waiting for this answer makes sure the held 401 has been dealt with before the token is
    // checked; without it the check could pass too early.
    testsupport::awaitTask(api.post<StartResponse>("session/start", std::nullopt, "device-1"));
    EXPECT_TRUE(keychain.get(Keychain::Key::deviceToken).has_value());
}

TEST_F(SessionClockFixture, WithoutADeviceTokenNothingIsSent)
{
    keychain.remove(Keychain::Key::deviceToken);
    second();
    EXPECT_EQ(clock->phase(), Phase::needsAccount);
    EXPECT_FALSE(clock->inFlight());
    second();
    EXPECT_TRUE(server.requests().isEmpty());

    makeClock();
    const QString session = startSession();
    keychain.remove(Keychain::Key::deviceToken);
    // Well past the 60th second, when a ping would be due. Without a token the clock sends none
    // and keeps seq, session and phase, and the seconds go on adding up to 90.
    seconds(90);
    EXPECT_EQ(count("session/ping"), 0);
    EXPECT_EQ(clock->seq(), 0);
    EXPECT_EQ(clock->sessionID(), session);
    EXPECT_EQ(clock->phase(), Phase::running);
    EXPECT_EQ(clock->localEligibleSeconds(), 90);
    // Ending a session on the server needs the token as well, so here the session is dropped on
    // the clock's side alone.
    clock->suspend();
    EXPECT_EQ(count("session/end"), 0);
}

TEST_F(SessionClockFixture, CappedAtFollowsTheCappedPhase)
{
    // Each changed signal records phase and cap together, as an observer sees them at that moment.
    // A cap set before the phase changes to capped, or cleared after it has left, shows up in the
    // loop at the end even if the final state is right.
    std::vector<std::pair<Phase, bool>> heard;
    QObject::connect(clock.get(), &SessionClock::changed, [&] { heard.emplace_back(clock->phase(), clock->cappedAt().has_value()); });

    startSession();
    backend.setCapped(true);
    seconds(60);
    EXPECT_EQ(clock->phase(), Phase::capped);
    const QDateTime firstCap = time.now();
    EXPECT_EQ(clock->cappedAt(), firstCap);

    seconds(60);
    EXPECT_EQ(clock->phase(), Phase::capped);
    // A further capped answer moves the time forward: cappedAt() is that of the latest such
    // answer, not of the first.
    EXPECT_EQ(clock->cappedAt(), firstCap.addSecs(60));

    backend.setCapped(false);
    seconds(60);
    EXPECT_EQ(clock->phase(), Phase::running);
    EXPECT_EQ(clock->cappedAt(), std::nullopt);

    backend.setCapped(true);
    seconds(60);
    ASSERT_EQ(clock->phase(), Phase::capped);
    // The capped phase can also end in a refusal, not just in a normal answer; the cap has to go
    // then too.
    server.script("session/ping", {.status = 503, .times = 1});
    seconds(60);
    EXPECT_EQ(clock->phase(), Phase::noInventory);
    EXPECT_EQ(clock->cappedAt(), std::nullopt);

    // Observers never see a cap outside the capped phase.
    for (const auto& [phase, capped] : heard)
        EXPECT_TRUE(!capped || phase == Phase::capped);
}

TEST_F(SessionClockFixture, DebugLine)
{
    EXPECT_EQ(clock->debugLine(), "fase=idle ses=— seq=0 elig=0 pend=0 saldo=0µ");
    const QString session = startSession();
    seconds(60);
    seconds(12);
    // The first 60 seconds went out with ping 1 and left nothing pending, so elig shows the 12
    // since. The id is cut to its first 8 characters.
    EXPECT_EQ(clock->debugLine(), QString("fase=running ses=%1 seq=1 elig=12 pend=0 saldo=3000µ").arg(session.left(8)));
}

TEST_F(SessionClockFixture, AServerRefusingEveryStartHearsOneStartPerEligibleSecond)
{
    // Neither status sets a back-off for a start, so the pace comes from the eligible seconds
    // alone: five of them give five starts, and the five ineligible ones add none.
    for (const int status : {403, 404}) {
        SCOPED_TRACE(status);
        makeClock();
        server.clearRequests();
        server.script("session/start", {.status = status, .body = R"({"code":"other"})"});
        seconds(5);
        seconds(5, false);
        EXPECT_EQ(count("session/start"), 5);
        server.clearScripts();
    }
}

TEST_F(SessionClockFixture, AWholeSessionAgreesWithTheServer)
{
    qint64 reportedImpressions = 0;
    // Takes the place of the fixture's callback, so impressions stays empty in this test. The
    // balance is compared inside the call, when the server has already credited the ping.
    clock->onImpressions = [&](qint64 count, qint64 balance) {
        reportedImpressions += count;
        EXPECT_EQ(balance, backend.balanceMicros("device-1"));
    };
    // Holds right after an answer has been applied. While a ping is out the server may already be
    // ahead of the clock.
    const auto agree = [&](const QString& session) {
        EXPECT_EQ(clock->balanceMicros(), backend.balanceMicros("device-1"));
        EXPECT_EQ(reportedImpressions, backend.impressionsCompleted("device-1"));
        EXPECT_EQ(clock->seq(), serverSession(session).lastSeq);
    };

    const QString session = startSession();
    EXPECT_EQ(clock->ad()->id, "standin-aurora");

    // Pings credit impressions and the balance grows.
    seconds(60);
    agree(session);
    EXPECT_EQ(reportedImpressions, 2);
    EXPECT_EQ(clock->ad()->id, "standin-aurora"); // two ads on, back to the first
    // The ineligible second drops the 45, and the ping on the 60th second reports the 14 after it:
    // no impression, 14 pending.
    seconds(45);
    second(false);
    seconds(14);
    agree(session);
    EXPECT_EQ(clock->serverPendingSeconds(), serverSession(session).pendingSeconds);
    EXPECT_EQ(clock->serverPendingSeconds(), 14);
    // The ping after 60 of these completes (14 + 60) / 30 = 2 impressions and leaves 14. The other
    // 16 seconds stay counted on the clock, so from here each block of 60 has its ping after 44
    // seconds and ends 16 seconds into the next interval.
    seconds(76);
    agree(session);
    EXPECT_EQ(reportedImpressions, 4);
    EXPECT_EQ(clock->balanceMicros(), 6000);
    EXPECT_EQ(clock->serverPendingSeconds(), serverSession(session).pendingSeconds);

    // The hourly cap: nothing is credited, and the engine then holds the seconds back.
    backend.setCapped(true);
    seconds(60);
    EXPECT_EQ(clock->phase(), Phase::capped);
    agree(session);
    seconds(60, false);
    agree(session);
    EXPECT_EQ(lastBody("session/ping")["interrupted"], true);
    EXPECT_EQ(clock->balanceMicros(), 6000);
    // The jump adds no counted seconds and does not bring the ping forward: the interval advances
    // by ticks.
    time.advance(3600);
    backend.setCapped(false);
    // 16 ineligible seconds of the last block and 44 eligible ones make up this interval. The 44
    // give one impression and leave 14, so the balance grows by 1500.
    seconds(60);
    EXPECT_EQ(clock->phase(), Phase::running);
    agree(session);
    EXPECT_EQ(clock->balanceMicros(), 7500);

    // No inventory: the ping's completed impressions still arrive, with the balance.
    const auto ads = backend.ads();
    backend.setAds({});
    // The ping carries 60 seconds on top of the 14 pending: two impressions, 3000 micros more,
    // though the answer has no ad to show.
    seconds(60);
    EXPECT_EQ(clock->phase(), Phase::noInventory);
    EXPECT_FALSE(clock->ad());
    agree(session);
    EXPECT_EQ(clock->balanceMicros(), 10500);
    backend.setAds(ads);
    // That answer came 16 seconds before the end of the block, and 120 - 16 = 104. The 120 seconds
    // counted meanwhile are reported together: (14 + 120) / 30 gives 4 impressions.
    EXPECT_EQ(secondsUntilRequest(true), 104); // the 120-second back-off from that answer
    EXPECT_EQ(clock->phase(), Phase::running);
    EXPECT_TRUE(clock->ad());
    agree(session);
    EXPECT_EQ(clock->serverPendingSeconds(), serverSession(session).pendingSeconds);

    // Read before suspend(), which sets the clock's seq back to 0. The server's lastSeq must still
    // equal it afterwards: ending a session sends no last ping.
    const qint64 lastSeq = clock->seq();
    clock->suspend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverSession(session).ended; }));
    EXPECT_EQ(serverSession(session).lastSeq, lastSeq);
    EXPECT_EQ(clock->balanceMicros(), backend.balanceMicros("device-1"));
    EXPECT_EQ(reportedImpressions, backend.impressionsCompleted("device-1"));
    // The pings added 2, 2, 1, 2 and 4; those under the cap and the one with 14 seconds added
    // none.
    EXPECT_EQ(reportedImpressions, 11);
    EXPECT_EQ(backend.sessionIds(), QStringList{session});
    EXPECT_EQ(count("session/start"), 1);
    EXPECT_EQ(count("session/end"), 1);
}
