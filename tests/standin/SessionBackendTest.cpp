#include "tallomar/core/HttpClient.h"
#include "tallomar/core/UrlPath.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

struct Reply {
    int status = 0;
    json body;
};

struct SessionBackendFixture : ::testing::Test {
    standin::Server server;
    standin::SessionBackend& backend = server.add<standin::SessionBackend>();
    tallomar::HttpClient client;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        backend.addDeviceToken("device-1");
        backend.addDeviceToken("device-2");
        backend.setImpressionSeconds(10);
        backend.setPingSeconds(30);
        backend.setMicrosPerImpression(2500);
    }

    tallomar::HttpRequest request(const QString& endpoint, const std::optional<json>& body, const QString& token) const
    {
        tallomar::HttpRequest request{.kind = tallomar::CallKind::session,
                                      .method = "POST",
                                      .url = tallomar::UrlPath::appending(server.baseUrl(), endpoint),
                                      .bearerToken = token};
        if (body)
            request.body = QByteArray::fromStdString(body->dump());
        return request;
    }

    Reply post(const QString& endpoint, const std::optional<json>& body = std::nullopt, const QString& token = "device-1")
    {
        const tallomar::HttpResult result = QCoro::waitFor(client.send(request(endpoint, body, token)));
        const auto* response = std::get_if<tallomar::HttpResponse>(&result);
        if (!response) {
            ADD_FAILURE() << "no reply from " << endpoint.toStdString();
            return {};
        }
        return {response->status, json::parse(response->body.toStdString(), nullptr, false)};
    }

    QString start(const QString& token = "device-1")
    {
        const Reply reply = post("session/start", std::nullopt, token);
        EXPECT_EQ(reply.status, 200);
        return QString::fromStdString(reply.body.value("sessionId", ""));
    }

    Reply ping(const QString& session, qint64 seq, qint64 seconds, bool interrupted = false, const QString& token = "device-1")
    {
        return post("session/ping",
                    json{{"sessionId", session.toStdString()}, {"seq", seq}, {"eligibleSeconds", seconds}, {"interrupted", interrupted}},
                    token);
    }
};

} // namespace

TEST_F(SessionBackendFixture, StartThenPingsCreditImpressions)
{
    const Reply started = post("session/start");
    ASSERT_EQ(started.status, 200);
    EXPECT_EQ(started.body["pingSeconds"], 30);
    EXPECT_EQ(started.body["impressionSeconds"], 10);
    const json& ad = started.body["ad"];
    for (const char* key : {"id", "sponsorName", "tagline", "clickURL", "accentHex"})
        EXPECT_TRUE(ad.contains(key) && ad[key].is_string()) << key;
    const QString session = QString::fromStdString(started.body["sessionId"]);

    const Reply first = ping(session, 1, 7);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body, (json{{"creditedSeconds", 7}, {"impressionsCompleted", 0}, {"pendingSeconds", 7},
                                {"balanceMicros", 0}, {"capped", false}, {"nextPingSeconds", 30}}));

    const Reply second = ping(session, 2, 25);
    EXPECT_EQ(second.body["impressionsCompleted"], 3);
    EXPECT_EQ(second.body["pendingSeconds"], 2);
    EXPECT_EQ(second.body["balanceMicros"], 7500);
    ASSERT_TRUE(second.body.contains("ad")); // completed impressions move on to another ad
    EXPECT_NE(second.body["ad"]["id"], ad["id"]);

    EXPECT_EQ(backend.balanceMicros("device-1"), 7500);
    EXPECT_EQ(backend.impressionsCompleted("device-1"), 3);
    EXPECT_EQ(backend.balanceMicros("device-2"), 0);
    EXPECT_EQ(backend.session(session)->lastSeq, 2);

    // An interruption breaks the run towards the next impression.
    EXPECT_EQ(ping(session, 3, 5, true).body["pendingSeconds"], 5);
    EXPECT_EQ(ping(session, 4, 5).body["impressionsCompleted"], 1);

    EXPECT_EQ(post("session/end", json{{"sessionId", session.toStdString()}}).body, (json{{"ok", true}}));
    EXPECT_TRUE(backend.session(session)->ended);
}

TEST_F(SessionBackendFixture, EachStartOpensANewSession)
{
    const QString a = start();
    const QString b = start();
    const QString c = start("device-2");
    EXPECT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(backend.sessionIds(), (QStringList{a, b, c}));
}

TEST_F(SessionBackendFixture, ARepeatedSequenceNumberIsAConflict)
{
    const QString session = start();
    ASSERT_EQ(ping(session, 6, 4).status, 200);
    for (qint64 seq : {6, 5, 0, -1}) {
        const Reply refused = ping(session, seq, 4);
        EXPECT_EQ(refused.status, 409) << seq;
        EXPECT_EQ(refused.body["expectedAbove"], 6);
        EXPECT_TRUE(refused.body["error"].is_string());
    }
    // Refused pings credit nothing; a gap in the sequence is fine.
    const Reply next = ping(session, 8, 4);
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body["pendingSeconds"], 8);
}

TEST_F(SessionBackendFixture, OnlyKnownDeviceTokensAreServed)
{
    const QString session = start();
    struct Case {
        QString endpoint;
        std::optional<json> body;
    };
    const Case endpoints[] = {
        {"session/start", std::nullopt},
        {"session/ping", json{{"sessionId", session.toStdString()}, {"seq", 1}, {"eligibleSeconds", 1}, {"interrupted", false}}},
        {"session/end", json{{"sessionId", session.toStdString()}}},
    };
    for (const auto& endpoint : endpoints) {
        for (const QString token : {"", "device-9"}) {
            const Reply refused = post(endpoint.endpoint, endpoint.body, token);
            EXPECT_EQ(refused.status, 401) << endpoint.endpoint.toStdString() << " " << token.toStdString();
            EXPECT_EQ(refused.body["code"], "invalid_device_token");
            EXPECT_TRUE(refused.body["error"].is_string());
        }
    }
    EXPECT_EQ(backend.session(session)->lastSeq, 0);

    backend.addDeviceToken("device-9");
    EXPECT_EQ(post("session/start", std::nullopt, "device-9").status, 200);
}

TEST_F(SessionBackendFixture, ASessionIsOnlyItsOwnDevicesUntilItEnds)
{
    const QString session = start();
    EXPECT_EQ(ping(session, 1, 1, false, "device-2").status, 404);
    EXPECT_EQ(ping("no-such-session", 1, 1).status, 404);
    EXPECT_EQ(post("session/end", json{{"sessionId", session.toStdString()}}, "device-2").status, 404);

    EXPECT_EQ(post("session/end", json{{"sessionId", session.toStdString()}}).status, 200);
    const Reply afterEnd = ping(session, 1, 1);
    EXPECT_EQ(afterEnd.status, 404);
    EXPECT_EQ(afterEnd.body["code"], "session_not_found");
    EXPECT_EQ(post("session/end", json{{"sessionId", session.toStdString()}}).status, 404);
}

TEST_F(SessionBackendFixture, MalformedPingsAreRefused)
{
    const std::string session = start().toStdString();
    const json valid{{"sessionId", session}, {"seq", 1}, {"eligibleSeconds", 1}, {"interrupted", false}};
    const std::vector<std::pair<std::string, json>> changes{
        {"seq", "1"},          {"seq", 1.5},           {"seq", nullptr},        {"eligibleSeconds", true},
        {"eligibleSeconds", -1}, {"eligibleSeconds", 100000}, {"interrupted", 0}, {"sessionId", 7},
    };
    for (const auto& [key, value] : changes) {
        json body = valid;
        body[key] = value;
        EXPECT_EQ(post("session/ping", body).status, 400) << body.dump();
    }
    for (const char* key : {"sessionId", "seq", "eligibleSeconds", "interrupted"}) {
        json body = valid;
        body.erase(key);
        EXPECT_EQ(post("session/ping", body).status, 400) << key;
    }
    EXPECT_EQ(post("session/ping", json::array()).status, 400);
    EXPECT_EQ(post("session/ping").status, 400);
    EXPECT_EQ(backend.session(QString::fromStdString(session))->lastSeq, 0);
    EXPECT_EQ(post("session/ping", valid).status, 200);
}

TEST_F(SessionBackendFixture, CappedPingsCreditNothing)
{
    const QString session = start();
    ASSERT_EQ(ping(session, 1, 4).body["pendingSeconds"], 4);
    backend.setCapped(true);
    const Reply capped = ping(session, 2, 30);
    EXPECT_EQ(capped.body["capped"], true);
    EXPECT_EQ(capped.body["creditedSeconds"], 0);
    EXPECT_EQ(capped.body["impressionsCompleted"], 0);
    EXPECT_EQ(capped.body["pendingSeconds"], 4);
    backend.setCapped(false);
    EXPECT_EQ(ping(session, 3, 6).body["impressionsCompleted"], 1);
}

TEST_F(SessionBackendFixture, WithoutAdsThereIsNoInventory)
{
    backend.setAds({});
    const Reply reply = post("session/start");
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body["retryAfterSeconds"], 120);
    EXPECT_TRUE(backend.sessionIds().isEmpty());
}

TEST_F(SessionBackendFixture, ScriptsWrapTheSessionEndpoints)
{
    const QString session = start();
    server.script("session/ping", {.status = 500, .body = "not json", .times = 1});
    const Reply failed = ping(session, 1, 9);
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(failed.body.is_discarded());
    // The scripted reply never reached the backend: the same ping now goes through.
    EXPECT_EQ(ping(session, 1, 9).body["pendingSeconds"], 9);

    // A held start is served on arrival and answered on release.
    server.script("session/start", {.hold = true});
    auto pending = client.send(request("session/start", std::nullopt, "device-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("session/start") == 1; }));
    EXPECT_EQ(backend.sessionIds().size(), 2);
    server.release();
    const tallomar::HttpResult released = QCoro::waitFor(pending);
    ASSERT_TRUE(std::holds_alternative<tallomar::HttpResponse>(released));
    EXPECT_EQ(json::parse(std::get<tallomar::HttpResponse>(released).body.toStdString())["sessionId"],
              backend.sessionIds().last().toStdString());
}

TEST_F(SessionBackendFixture, PingsWithoutAdsCreditOnlyWhatCompletesAnImpression)
{
    const QString session = start();
    ASSERT_EQ(ping(session, 1, 4).status, 200);
    const auto ads = backend.ads();
    backend.setAds({});

    // Nothing completed: nothing credited, the seconds are the client's to report again.
    const Reply short_ = ping(session, 2, 5);
    EXPECT_EQ(short_.status, 503);
    EXPECT_EQ(short_.body["code"], "no_inventory");
    EXPECT_EQ(short_.body["retryAfterSeconds"], 120);
    EXPECT_EQ(short_.body["balanceMicros"], 0);
    EXPECT_FALSE(short_.body.contains("impressionsCompleted"));
    EXPECT_EQ(backend.session(session)->pendingSeconds, 4);

    const Reply completing = ping(session, 3, 27);
    EXPECT_EQ(completing.status, 503);
    EXPECT_EQ(completing.body["impressionsCompleted"], 3);
    EXPECT_EQ(completing.body["balanceMicros"], 7500);
    EXPECT_EQ(backend.session(session)->pendingSeconds, 1);
    EXPECT_EQ(backend.impressionsCompleted("device-1"), 3);

    // With ads back, the next answer brings one, impressions or not.
    backend.setAds(ads);
    const Reply back = ping(session, 4, 2);
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body["pendingSeconds"], 3);
    ASSERT_TRUE(back.body.contains("ad"));
    EXPECT_FALSE(ping(session, 5, 1).body.contains("ad"));
}
