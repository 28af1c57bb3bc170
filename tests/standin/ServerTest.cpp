#include "tools/standin/Server.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A raw HTTP exchange, so that exactly what the server writes is seen.
class RawClient {
public:
    RawClient(quint16 port, const QByteArray& request)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.write(request);
    }
    bool waitClosed()
    {
        if (socket_.state() != QAbstractSocket::UnconnectedState) {
            QEventLoop loop;
            QObject::connect(&socket_, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
            QTimer::singleShot(5s, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }
    const QByteArray& received() const { return received_; }
    QByteArray body() const { return received_.mid(received_.indexOf("\r\n\r\n") + 4); }
    QByteArray statusLine() const { return received_.left(received_.indexOf("\r\n")); }
    void close() { socket_.abort(); }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

QByteArray post(const QByteArray& target, const QByteArray& body = {})
{
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

struct ServerFixture : ::testing::Test {
    standin::Server server;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.route("POST", "things", [](const standin::Request&) { return standin::Response::json(200, {{"ok", true}}); });
    }

    RawClient* exchange(const QByteArray& request)
    {
        clients_.push_back(std::make_unique<RawClient>(server.port(), request));
        return clients_.back().get();
    }

    std::vector<std::unique_ptr<RawClient>> clients_;
};

} // namespace

TEST_F(ServerFixture, RecordsEveryRequestAsItArrived)
{
    auto* client = exchange("PUT /v1/things/one?b=2&a=%2F HTTP/1.1\r\nHost: x\r\nX-First: 1\r\nx-second:  two \r\n"
                            "Content-Length: 5\r\n\r\nhello");
    ASSERT_TRUE(client->waitClosed());
    EXPECT_EQ(client->statusLine(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(nlohmann::json::parse(client->body().toStdString()),
              (nlohmann::json{{"error", "not found"}, {"code", "not_found"}}));

    ASSERT_EQ(server.requests().size(), 1);
    const standin::Request& seen = server.requests()[0];
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.path, "/v1/things/one");
    EXPECT_EQ(seen.endpoint, "things/one");
    EXPECT_EQ(seen.query, "b=2&a=%2F");
    EXPECT_EQ(seen.queryItems().queryItemValue("a", QUrl::FullyDecoded), "/");
    ASSERT_EQ(seen.headers.size(), 4);
    EXPECT_EQ(seen.headers[1], (QPair<QByteArray, QByteArray>{"X-First", "1"}));
    EXPECT_EQ(seen.header("X-SECOND"), "two");
    EXPECT_EQ(seen.body, "hello");
}

TEST_F(ServerFixture, RoutesByMethodAndPath)
{
    server.route("GET", "pairings/*/state", [](const standin::Request& request) {
        return standin::Response{200, request.params.join('|').toUtf8()};
    });
    struct Case {
        QByteArray request;
        QByteArray statusLine;
        QByteArray body; // empty: not checked
    };
    const Case cases[] = {
        {post("/v1/things"), "HTTP/1.1 200 OK", R"({"ok":true})"},
        {"GET /v1/things HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", ""},
        {"GET /v1/pairings/a%2Fb/state HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "a/b"},
        {"GET /v1/pairings//state HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", ""},
        {post("/things"), "HTTP/1.1 404 Not Found", ""},
        {post("/v1/things/"), "HTTP/1.1 404 Not Found", ""},
        {"NONSENSE\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"POST /v1/things HTTP/1.1\r\nContent-Length: x\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"POST /v1/things HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n", "HTTP/1.1 413 Payload Too Large", ""},
        {"POST /v1/things HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501 Not Implemented", ""},
    };
    for (const auto& c : cases) {
        auto* client = exchange(c.request);
        ASSERT_TRUE(client->waitClosed()) << c.request.toStdString();
        EXPECT_EQ(client->statusLine(), c.statusLine) << c.request.toStdString();
        if (!c.body.isEmpty()) {
            EXPECT_EQ(client->body(), c.body) << c.request.toStdString();
        }
    }
}

TEST_F(ServerFixture, ScriptedRepliesReplaceTheRoute)
{
    struct Case {
        standin::Script script;
        QByteArray statusLine;
        QByteArray body;
    };
    const Case cases[] = {
        {{.headers = {{"X-Extra", "1"}}}, "HTTP/1.1 200 OK", R"({"ok":true})"},
        {{.status = 500, .body = "<html>down</html>"}, "HTTP/1.1 500 Internal Server Error", "<html>down</html>"},
        {{.status = 200, .body = ""}, "HTTP/1.1 200 OK", ""},
        {{.body = R"({"seq":"seven"})"}, "HTTP/1.1 200 OK", R"({"seq":"seven"})"},
        {{.status = 409}, "HTTP/1.1 409 Conflict", ""},
    };
    int routeCalls = 0;
    server.route("POST", "counted", [&](const standin::Request&) {
        ++routeCalls;
        return standin::Response{200, R"({"ok":true})"};
    });
    for (const auto& c : cases) {
        server.script("counted", c.script);
        auto* client = exchange(post("/v1/counted"));
        ASSERT_TRUE(client->waitClosed());
        EXPECT_EQ(client->statusLine(), c.statusLine);
        EXPECT_EQ(client->body(), c.body);
    }
    EXPECT_EQ(routeCalls, 1); // only the script without a status or body lets the route answer
    EXPECT_TRUE(exchange(post("/v1/counted"))->waitClosed());
    EXPECT_EQ(routeCalls, 1); // still scripted until cleared

    server.clearScripts();
    server.script("counted", {.status = 503, .times = 1});
    auto* first = exchange(post("/v1/counted"));
    ASSERT_TRUE(first->waitClosed());
    auto* second = exchange(post("/v1/counted"));
    ASSERT_TRUE(second->waitClosed());
    EXPECT_EQ(first->statusLine(), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(second->statusLine(), "HTTP/1.1 200 OK");
}

TEST_F(ServerFixture, HeldRepliesWaitForRelease)
{
    server.script("things", {.hold = true});
    auto* first = exchange(post("/v1/things"));
    auto* second = exchange(post("/v1/things"));
    auto* gone = exchange(post("/v1/things"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("things") == 3; }));
    EXPECT_EQ(server.heldCount("other"), 0);
    EXPECT_TRUE(first->received().isEmpty());
    gone->close();

    EXPECT_EQ(server.release("things"), 3);
    ASSERT_TRUE(first->waitClosed());
    ASSERT_TRUE(second->waitClosed());
    EXPECT_EQ(first->body(), R"({"ok":true})");
    EXPECT_EQ(second->statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(server.heldCount(), 0);
}

TEST_F(ServerFixture, DelayedAndDroppedReplies)
{
    server.script("things", {.delay = 100ms});
    auto* delayed = exchange(post("/v1/things"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(delayed->received().isEmpty());
    ASSERT_TRUE(delayed->waitClosed());
    EXPECT_EQ(delayed->statusLine(), "HTTP/1.1 200 OK");

    server.script("things", {.drop = true});
    auto* dropped = exchange(post("/v1/things", "{}"));
    ASSERT_TRUE(dropped->waitClosed());
    EXPECT_TRUE(dropped->received().isEmpty());
    EXPECT_EQ(server.requests().size(), 2); // recorded all the same
    EXPECT_EQ(server.requestsTo("things").last().body, "{}");
}
