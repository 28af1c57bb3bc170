/*
 * Sends session calls through SessionApi to a local server and checks both what arrives there and
 * what the caller gets back. A success status gives a decoded reply or a DecodeError, a refusal a
 * ClockError, a missing reply an HttpError, and a body that cannot be serialised fails before
 * anything is sent. The session backend answers unless a script for the path takes over. Calls are
 * coroutine tasks, and awaitTask turns each into a plain result or exception.
 */
#include "support/AwaitTask.h"
#include "support/TestConfig.h"
#include "tallomar/core/DecodeError.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/engine/ClockError.h"
#include "tallomar/engine/EndResponse.h"
#include "tallomar/engine/PingResponse.h"
#include "tallomar/engine/SessionApi.h"
#include "tallomar/engine/StartResponse.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tallomar;
using nlohmann::json;
using testsupport::awaitTask;

namespace {

// The settings come from the TestConfig base, which is built before the members and so is ready
// when api takes its config. The version given here is the one expected in the X-App-Version
// header.
struct SessionApiFixture : ::testing::Test, testing_support::TestConfig {
    SessionApiFixture() : TestConfig("2.3.4") {}
    standin::Server server;
    standin::SessionBackend& backend = server.add<standin::SessionBackend>();
    HttpClient client;
    SessionApi api{client, config};

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(defaults.set("apiBaseURL", server.baseUrl().toString()));
        // The token must be the one that the helpers below pass. Ten seconds per impression makes
        // the ping of 12 seconds complete one impression with 2 seconds left over.
        backend.addDeviceToken("device-1");
        backend.setImpressionSeconds(10);
    }

    StartResponse start() { return awaitTask(api.post<StartResponse>("session/start", std::nullopt, "device-1")); }

    // Returns the task without awaiting it, so that the caller chooses where an exception
    // surfaces. The default session id is meant for tests in which a script answers in place of
    // the backend.
    QCoro::Task<PingResponse> ping(const QString& session = "s")
    {
        return api.post<PingResponse>("session/ping",
                                      json::object_t{{"sessionId", session.toStdString()}, {"seq", 1},
                                                     {"eligibleSeconds", 12}, {"interrupted", false}},
                                      "device-1");
    }

    // Gives the ClockError that the task ends with. Success or another exception is recorded as a
    // failure and yields an empty optional, which the caller must check before using it.
    // ClockError is caught first, so the general handler sees only other kinds.
    template <typename Reply> static std::optional<ClockError> clockErrorOf(QCoro::Task<Reply> task)
    {
        try {
            awaitTask(std::move(task));
            ADD_FAILURE() << "no error";
        } catch (const ClockError& error) {
            return error;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "not a ClockError: " << other.what();
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(SessionApiFixture, RequestsAndRepliesOnTheWire)
{
    const StartResponse started = start();
    EXPECT_EQ(started.ad, Ad::fromJson(backend.ads()[0]));
    EXPECT_EQ(started.impressionSeconds, 10);
    EXPECT_EQ(started.pingSeconds, 60);

    // The 12 eligible seconds are credited in full: 10 complete an impression and 2 stay pending.
    const PingResponse pinged = awaitTask(ping(started.sessionId));
    EXPECT_EQ(pinged.pendingSeconds, 2);
    EXPECT_EQ(pinged.impressionsCompleted, 1);
    EXPECT_EQ(pinged.creditedSeconds, 12);
    EXPECT_FALSE(pinged.capped);
    EXPECT_TRUE(pinged.ad.has_value());

    const EndResponse ended = awaitTask(api.post<EndResponse>(
        "session/end", json::object_t{{"sessionId", started.sessionId.toStdString()}}, "device-1"));
    EXPECT_TRUE(ended.ok);

    // Requests are kept in the order they arrived, so the indexes below stand for start, ping and
    // end.
    ASSERT_EQ(server.requests().size(), 3);
    for (const standin::Request& sent : server.requests()) {
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.header("Authorization"), "Bearer device-1");
        EXPECT_EQ(sent.header("X-App-Version"), "2.3.4");
    }
    const standin::Request& startRequest = server.requests()[0];
    EXPECT_EQ(startRequest.path, "/v1/session/start");
    // Start passes no body, and then the content type is left out too, not sent with an empty
    // object.
    EXPECT_FALSE(startRequest.hasHeader("Content-Type"));
    EXPECT_TRUE(startRequest.body.isEmpty());

    const standin::Request& pingRequest = server.requests()[1];
    EXPECT_EQ(pingRequest.path, "/v1/session/ping");
    EXPECT_EQ(pingRequest.header("Content-Type"), "application/json");
    // Compares parsed values, so the order of keys in the body does not matter.
    EXPECT_EQ(json::parse(pingRequest.body.toStdString()),
              (json{{"sessionId", started.sessionId.toStdString()}, {"seq", 1}, {"eligibleSeconds", 12}, {"interrupted", false}}));
    EXPECT_TRUE(json::parse(pingRequest.body.toStdString())["interrupted"].is_boolean());

    const standin::Request& endRequest = server.requests()[2];
    EXPECT_EQ(endRequest.path, "/v1/session/end");
    EXPECT_EQ(endRequest.header("Content-Type"), "application/json");
    EXPECT_EQ(json::parse(endRequest.body.toStdString()), (json{{"sessionId", started.sessionId.toStdString()}}));
}

TEST_F(SessionApiFixture, RefusalsBecomeClockErrors)
{
    // Fields left out of a row are expected to be absent from the error, so each row names only
    // what its reply should yield.
    struct Case {
        int status;
        QByteArray body;
        QString message;
        std::optional<QString> code{};
        std::optional<qint64> retryAfter{};
        std::optional<qint64> expectedAbove{};
        std::optional<qint64> impressionsCompleted{};
        std::optional<qint64> balanceMicros{};
    };
    // The message is the "error" text if that is a string, otherwise "error" and the status, as
    // for HTML, an empty body, an array or a null. Each field is read by itself, so an unusable
    // one is dropped without losing the rest. Whole numbers may be written as 30 or 30.0, but
    // "30", 30.5 and true are ignored, not converted or rounded. Unknown keys do no harm, and a
    // 302 is a refusal like any other.
    const Case cases[] = {
        {500, R"({"error":"se cayó"})", "se cayó"},
        {500, "<html>Bad gateway</html>", "error 500"},
        {409, R"({"expectedAbove":7})", "error 409", {}, {}, 7},
        {429, R"({"error":"despacio","retryAfterSeconds":"30"})", "error 429"},
        {429, R"({"retryAfterSeconds":30})", "error 429", {}, 30},
        {429, R"({"error":"despacio","code":"slow","retryAfterSeconds":30.0})", "despacio", "slow", 30},
        {429, R"({"error":"despacio","retryAfterSeconds":30.5})", "error 429"},
        {409, R"({"expectedAbove":true})", "error 409"},
        {409, R"({"expectedAbove":7,"error":null,"detail":{"x":1}})", "error 409", {}, {}, 7},
        {403, R"({"code":"mac_session_required"})", "error 403", "mac_session_required"},
        {503, R"({"error":"sin anuncios","code":"no_inventory","retryAfterSeconds":60,"impressionsCompleted":2,"balanceMicros":12500})",
         "sin anuncios", "no_inventory", 60, {}, 2, 12500},
        {401, "", "error 401"},
        {404, "[]", "error 404"},
        {302, "", "error 302"},
    };
    for (const auto& c : cases) {
        server.script("session/ping", {.status = c.status, .body = c.body});
        const auto error = clockErrorOf(ping());
        // Must stop the test here, because the lines below dereference the optional.
        ASSERT_TRUE(error) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(error->status, c.status);
        EXPECT_EQ(error->message, c.message) << c.body.toStdString();
        // what() carries the same text as message, encoded as UTF-8, so the accented row has to
        // match as well.
        EXPECT_EQ(error->what(), c.message.toStdString());
        EXPECT_EQ(error->code, c.code) << c.body.toStdString();
        EXPECT_EQ(error->retryAfter, c.retryAfter) << c.body.toStdString();
        EXPECT_EQ(error->expectedAbove, c.expectedAbove) << c.body.toStdString();
        EXPECT_EQ(error->impressionsCompleted, c.impressionsCompleted) << c.body.toStdString();
        EXPECT_EQ(error->balanceMicros, c.balanceMicros) << c.body.toStdString();
    }
}

TEST_F(SessionApiFixture, SuccessRepliesThatDoNotReadAreDecodeErrors)
{
    const json ad = backend.ads()[1];
    // Has each field a ping reply needs, but no ad. Taking one away below must give an error that
    // names exactly that key.
    json fullPing{{"creditedSeconds", 5}, {"impressionsCompleted", 0}, {"pendingSeconds", 5}, {"balanceMicros", 0},
                  {"capped", false}, {"nextPingSeconds", 60}};

    json withoutCredit = fullPing;
    withoutCredit.erase("creditedSeconds");
    server.script("session/ping", {.status = 200, .body = QByteArray::fromStdString(withoutCredit.dump())});
    try {
        awaitTask(ping());
        ADD_FAILURE() << "decoded without creditedSeconds";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.key(), "creditedSeconds");
    }

    server.script("session/ping", {.status = 200, .body = QByteArray::fromStdString(fullPing.dump())});
    // An ad is optional in a ping reply, whereas the last start body below fails for lacking one.
    EXPECT_FALSE(awaitTask(ping()).ad.has_value());

    json badAd = {{"sessionId", "s"}, {"ad", ad}, {"pingSeconds", 60}, {"impressionSeconds", 60}};
    // The fault sits inside the nested ad, while the outer reply is complete.
    badAd["ad"].erase("clickURL");
    const QByteArray startBodies[] = {QByteArray(), "not json", QByteArray::fromStdString(badAd.dump()),
                                      R"({"sessionId":"s","pingSeconds":60,"impressionSeconds":60})"};
    for (const QByteArray& body : startBodies) {
        // The empty body is sent as 204. That is still a success status, so the missing content is
        // a DecodeError and not a ClockError.
        server.script("session/start", {.status = body.isEmpty() ? 204 : 200, .body = body});
        EXPECT_THROW(start(), DecodeError) << body.toStdString();
    }
}

TEST_F(SessionApiFixture, NoReplyIsATransportError)
{
    // Keeps the test short: the held request would otherwise wait for the client's usual time-out.
    client.setTimeoutOverride(150ms);
    server.script("session/start", {.hold = true});
    try {
        start();
        ADD_FAILURE() << "no time-out";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::timedOut);
    }
    // Lets go of the held request before the fixture takes the server down.
    server.release();
}

TEST_F(SessionApiFixture, ABodyThatDoesNotSerialiseSendsNothing)
{
    // These two bytes are not valid UTF-8, which nlohmann's dump refuses with a type_error. The
    // call stands outside EXPECT_THROW, so the exception has to travel in the task and come out
    // when it is awaited, in its own type and not wrapped in one of the API's errors.
    auto task = api.post<EndResponse>("session/end", json::object_t{{"sessionId", "\xff\xfe"}}, "device-1");
    EXPECT_THROW(awaitTask(std::move(task)), json::type_error);
    EXPECT_TRUE(server.requests().isEmpty());
}
