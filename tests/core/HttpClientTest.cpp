#include "tallomar/core/HttpClient.h"
#include "tallomar/core/UrlPath.h"
#include "tools/standin/Server.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tallomar::CallKind;
using tallomar::HttpClient;
using tallomar::HttpError;
using tallomar::HttpRequest;
using tallomar::HttpResponse;
using tallomar::HttpResult;
using tallomar::UrlPath;

namespace {

// The server is declared before the client, so the client is destroyed first and does not outlive
// its peer.
struct HttpClientFixture : ::testing::Test {
    standin::Server server;
    HttpClient client;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that is not listening.
        ASSERT_TRUE(server.listen());
        server.route("GET", "echo", [](const standin::Request&) { return standin::Response{200, "got it", {}}; });
        // GET and POST on the same endpoint answer differently (200 "got it" against 201 with
        // JSON), so the reply alone tells which method arrived. The redirect test relies on this.
        server.route("POST", "echo", [](const standin::Request&) {
            return standin::Response{201, R"({"ok":true})", {{"X-Served-By", "standin"}}};
        });
    }

    QUrl url(const QString& endpoint) const { return UrlPath::appending(server.baseUrl(), endpoint); }

    // Runs an event loop until the coroutine ends, so network events are handled while the test
    // reads as plain sequential code.
    HttpResult call(HttpRequest request) { return QCoro::waitFor(client.send(std::move(request))); }

    // On a transport error this records a non-fatal failure and hands back an empty response.
    // Calling std::get directly would throw and hide the checks that follow.
    static HttpResponse response(const HttpResult& result)
    {
        if (const auto* error = std::get_if<HttpError>(&result))
            ADD_FAILURE() << "transport error: " << error->what();
        return std::holds_alternative<HttpResponse>(result) ? std::get<HttpResponse>(result) : HttpResponse{};
    }
};

} // namespace

TEST_F(HttpClientFixture, HeadersOnTheWire)
{
    // Designated initialisers have to follow the order in which HttpRequest declares its fields,
    // so keep this order when adding one.
    const HttpResult withBody = call({.kind = CallKind::session,
                                      .method = "POST",
                                      .url = url("echo"),
                                      .body = R"({"sessionId":"s"})",
                                      .bearerToken = "device-token",
                                      .headers = {{"X-App-Version", "1.4.0"}}});
    const HttpResponse reply = response(withBody);
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body, R"({"ok":true})");
    // The server sent "X-Served-By"; finding it in lower case shows that header lookup ignores
    // case.
    EXPECT_EQ(reply.header("x-served-by"), "standin");
    EXPECT_TRUE(reply.isSuccess());

    // With no method or body given, the request goes out as a GET, and the checks on the second
    // recorded request rely on that default.
    const HttpResult bare = call({.kind = CallKind::events, .url = url("echo")});
    EXPECT_EQ(response(bare).body, "got it");

    ASSERT_EQ(server.requests().size(), 2);
    const standin::Request& sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, server.baseUrl().path() + "/echo");
    EXPECT_EQ(sent.header("Authorization"), "Bearer device-token");
    EXPECT_EQ(sent.header("X-App-Version"), "1.4.0");
    // The caller did not set this header: the client adds it when there is a body, and the bare
    // GET below must go without it.
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, R"({"sessionId":"s"})");

    const standin::Request& plain = server.requests()[1];
    EXPECT_EQ(plain.method, "GET");
    EXPECT_FALSE(plain.hasHeader("Content-Type"));
    EXPECT_FALSE(plain.hasHeader("Authorization"));
    EXPECT_TRUE(plain.body.isEmpty());
}

TEST_F(HttpClientFixture, ErrorStatusesAreRepliesWithTheirBodiesAndNeverRetried)
{
    const QList<int> statuses{400, 401, 403, 404, 409, 429, 500, 503};
    for (int status : statuses) {
        server.script("echo", {.status = status, .body = "refused " + QByteArray::number(status)});
        const HttpResponse reply = response(call({.method = "POST", .url = url("echo"), .body = "{}"}));
        EXPECT_EQ(reply.status, status);
        EXPECT_EQ(reply.body, "refused " + QByteArray::number(status));
        EXPECT_FALSE(reply.isSuccess());
    }
    // Eight statuses must leave exactly eight recorded requests; a single retry, say on 429 or
    // 503, would raise the count.
    EXPECT_EQ(server.requests().size(), statuses.size());
}

TEST_F(HttpClientFixture, AServerIdIsSentAsOneSegment)
{
    QStringList seen;
    server.route("GET", "devices/pairings/*", [&](const standin::Request& request) {
        seen = request.params;
        return standin::Response{200, {}, {}};
    });
    // The slash becomes %2F and the question mark %3F, so the id stays one path segment.
    // Unescaped, "a/b?c" would read as two segments and a query. The server's endpoint keeps the
    // escapes, while the wildcard parameter arrives decoded.
    const auto target = UrlPath::appendingSegment(url("devices/pairings"), "a/b?c");
    ASSERT_TRUE(target);
    EXPECT_EQ(response(call({.url = *target})).status, 200);
    EXPECT_EQ(server.requests().last().endpoint, "devices/pairings/a%2Fb%3Fc");
    EXPECT_EQ(seen, QStringList{"a/b?c"});
}

TEST_F(HttpClientFixture, RedirectsAreFollowedWithinTheOriginOnly)
{
    // A second server on the same machine differs by port, which is enough to make it another
    // origin.
    standin::Server elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    elsewhere.route("POST", "steal", [](const standin::Request&) { return standin::Response{200, "stolen", {}}; });

    server.script("moved", {.status = 307, .headers = {{"Location", url("echo").toEncoded()}}});
    const HttpResponse followed = response(call({.method = "POST", .url = url("moved"), .body = "{}", .bearerToken = "t"}));
    // 201 is the POST route's answer, so the 307 kept the method. The body and the token go along
    // as well, because the target has the same origin.
    EXPECT_EQ(followed.status, 201);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].endpoint, "echo");
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer t");
    EXPECT_EQ(server.requests()[1].body, "{}");

    // 303 goes on as a GET without the body.
    server.script("seeOther", {.status = 303, .headers = {{"Location", url("echo").toEncoded()}}});
    // This text comes from the GET route, so the reply confirms the change of method before the
    // recorded request is looked at.
    EXPECT_EQ(response(call({.method = "POST", .url = url("seeOther"), .body = "{}"})).body, "got it");
    EXPECT_EQ(server.requests().last().method, "GET");
    EXPECT_TRUE(server.requests().last().body.isEmpty());

    // Another port is another origin: the redirect is the answer and nothing goes there.
    const QByteArray away = UrlPath::appending(elsewhere.baseUrl(), "steal").toEncoded();
    server.script("away", {.status = 307, .headers = {{"Location", away}}});
    const HttpResponse refused = response(call({.method = "POST", .url = url("away"), .body = "{}", .bearerToken = "t"}));
    // The refused redirect comes back as an ordinary response with its Location intact, not as an
    // HttpError.
    EXPECT_EQ(refused.status, 307);
    EXPECT_EQ(refused.header("Location"), away);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(HttpClient, SameOrigin)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"https://api.tallomar.app/v1/me", "https://api.tallomar.app/other", true},
        {"https://api.tallomar.app/v1", "https://API.tallomar.app:443/v1", true},
        {"http://127.0.0.1/v1", "http://127.0.0.1:80/x", true},
        {"https://api.tallomar.app/v1", "http://api.tallomar.app/v1", false},
        {"https://api.tallomar.app/v1", "https://api.tallomar.app:8443/v1", false},
        {"https://api.tallomar.app/v1", "https://evil.example/v1", false},
        {"http://127.0.0.1:8787/v1", "http://localhost:8787/v1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpClient::sameOrigin(QUrl(c.a), QUrl(c.b)), c.same) << c.a << " vs " << c.b;
}

TEST_F(HttpClientFixture, TransportFailuresAreErrors)
{
    // Replaces the limit of the call kind, 20 seconds for a session, so the held reply times out
    // quickly. It stays in force for the rest of this test.
    client.setTimeoutOverride(150ms);
    server.script("echo", {.hold = true});
    const HttpResult timedOut = call({.kind = CallKind::session, .method = "POST", .url = url("echo"), .body = "{}"});
    ASSERT_TRUE(std::holds_alternative<HttpError>(timedOut));
    EXPECT_EQ(std::get<HttpError>(timedOut).kind(), HttpError::Kind::timedOut);
    EXPECT_EQ(std::get<HttpError>(timedOut).description(), "Se agotó el tiempo de espera de la solicitud.");
    server.release();

    server.script("echo", {.drop = true});
    const HttpResult dropped = call({.url = url("echo")});
    ASSERT_TRUE(std::holds_alternative<HttpError>(dropped));
    EXPECT_EQ(std::get<HttpError>(dropped).kind(), HttpError::Kind::connectionLost);

    // Qt would quietly send a request again when the connection closes before any reply;
    // for a ping or a start that could count seconds twice on the server. A GET may go twice.
    server.clearRequests();
    for (const char* method : {"POST", "GET"}) {
        server.clearScript("echo");
        // A normal exchange comes first, so that the dropped request after it can meet a
        // connection that has already been used.
        ASSERT_TRUE(std::holds_alternative<HttpResponse>(call({.method = method, .url = url("echo")})));
        server.script("echo", {.drop = true});
        const HttpResult once = call({.method = method, .url = url("echo"),
                                      .body = method == QByteArray("POST") ? std::optional<QByteArray>("{}") : std::nullopt});
        ASSERT_TRUE(std::holds_alternative<HttpError>(once)) << method;
        EXPECT_EQ(std::get<HttpError>(once).kind(), HttpError::Kind::connectionLost) << method;
    }
    const HttpResult emptyPost = call({.method = "POST", .url = url("echo")});
    ASSERT_TRUE(std::holds_alternative<HttpError>(emptyPost));
    // Since clearRequests(), POST accounts for 2 requests (one answered, one dropped), GET for 3
    // (one answered, one dropped and sent again) and the POST without a body for 1, which makes 6.
    // A resent POST, with or without a body, would give 7 or more.
    EXPECT_EQ(server.requestsTo("echo").size(), 6);
    server.clearScript("echo");

    QUrl nobody;
    {
        // The URL has to be taken while this server still listens; leaving the scope destroys it,
        // so nobody accepts connections on that port afterwards.
        standin::Server gone;
        ASSERT_TRUE(gone.listen());
        nobody = UrlPath::appending(gone.baseUrl(), "echo");
    }
    const HttpResult refused = call({.url = nobody});
    ASSERT_TRUE(std::holds_alternative<HttpError>(refused));
    EXPECT_EQ(std::get<HttpError>(refused).kind(), HttpError::Kind::cannotConnect);
    EXPECT_FALSE(std::get<HttpError>(refused).description().isEmpty());
}

TEST_F(HttpClientFixture, APeerThatDoesNotSpeakTlsIsASecureConnectionFailure)
{
    QTcpServer plain;
    // With no port given, Qt picks a free one, and serverPort() reports it for the URL below.
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = plain.nextPendingConnection();
        // Plain HTTP text arrives where the client expects a TLS handshake. The failure must be
        // reported as a secure connection problem, not as a lost connection or a 400 reply.
        socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    });
    const HttpResult result = call({.url = QUrl(QString("https://127.0.0.1:%1/v1/me").arg(plain.serverPort()))});
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind(), HttpError::Kind::secureConnectionFailed);
}

TEST_F(HttpClientFixture, HeaderValuesCannotAddHeaders)
{
    // The rows cover a line break in the token, a null character in the token, a lone line feed in
    // a header value and a line break in a header name. The null is appended as a QChar because
    // inside the literal it would end the string.
    const HttpRequest unsafe[] = {
        {.url = url("echo"), .bearerToken = "abc\r\nX-Injected: yes"},
        {.url = url("echo"), .bearerToken = QString("abc") + QChar(0)},
        {.url = url("echo"), .headers = {{"X-App-Version", "1.0\nX-Injected: yes"}}},
        {.url = url("echo"), .headers = {{"X-App-Version: 1\r\nX-Injected", "yes"}}},
    };
    for (const auto& request : unsafe) {
        const HttpResult result = call(request);
        ASSERT_TRUE(std::holds_alternative<HttpError>(result));
        EXPECT_EQ(std::get<HttpError>(result).kind(), HttpError::Kind::invalidRequest);
    }
    // The refusal comes before anything is sent, so the server has seen no request at all.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientFixture, TheClientMayGoWhileARequestIsInFlight)
{
    auto owned = std::make_unique<HttpClient>();
    server.script("echo", {.hold = true});
    QCoro::Task<HttpResult> pending = owned->send({.url = url("echo")});
    // Waits until the server really holds the request; destroying the client earlier would not
    // test a call in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("echo") == 1; }));
    owned.reset();
    server.release();
    // The task still completes with the reply, so whatever send() does after it has suspended must
    // not need the HttpClient object.
    const HttpResult result = QCoro::waitFor(pending);
    EXPECT_EQ(response(result).body, "got it");
}

TEST(HttpRequest, TimeOutByCallKind)
{
    struct Case {
        CallKind kind;
        int milliseconds;
    };
    // Account and session calls get 20 seconds, earnings and events 15. An explicit value passed
    // to toNetworkRequest() replaces either, as the 250 ms check shows.
    const Case cases[] = {
        {CallKind::account, 20000},
        {CallKind::session, 20000},
        {CallKind::earnings, 15000},
        {CallKind::events, 15000},
    };
    for (const auto& c : cases) {
        const HttpRequest request{.kind = c.kind, .url = QUrl("https://api.tallomar.app/v1/me")};
        EXPECT_EQ(request.toNetworkRequest().transferTimeout(), c.milliseconds);
        EXPECT_EQ(request.toNetworkRequest(250ms).transferTimeout(), 250);
    }
}


TEST_F(HttpClientFixture, ABodyBeyondItsCapIsCutOff)
{
    server.route("GET", "large", [](const standin::Request&) { return standin::Response{200, QByteArray(200000, 'x'), {}}; });
    // The cap is inclusive: a body of 200000 bytes passes with a cap of 200000 and fails with
    // 199999. Going over it gives an error, not a shortened body.
    const HttpResult cut = call({.url = url("large"), .maxBodyBytes = 199999});
    ASSERT_TRUE(std::holds_alternative<HttpError>(cut));
    EXPECT_EQ(response(call({.url = url("large"), .maxBodyBytes = 200000})).body.size(), 200000);
}
