#include "support/AccountServerFixture.h"
#include "AuthOutcome.h"
#include "tallomar/account/AuthClient.h"

#include <gtest/gtest.h>

using namespace tallomar;
using nlohmann::json;

namespace {

// The client is optional because it can be built only in SetUp, once the device info it takes
// exists. The info is kept so that a test can compare the registration body with it.
struct AuthClientFixture : AccountServerFixture {
    DeviceInfo info;
    std::optional<AuthClient> client;

    void SetUp() override
    {
        AccountServerFixture::SetUp();
        info = device();
        client.emplace(config, http, info);
    }

    // Uses EXPECT because gtest's ASSERT macros work only in functions returning void. On failure
    // the caller gets an empty token and its own checks fail in turn.
    QString registeredDeviceToken()
    {
        const auto token = outcomeOf(client->registerDevice());
        EXPECT_TRUE(token.value) << (token.error ? token.error->what() : "");
        return token.value.value_or(QString());
    }
};

// The rest of the body is valid, so a decoding failure can only come from the user passed in.
json accountWithUser(json user)
{
    return {{"user", user}, {"devices", json::array()}, {"earnings", {{"balanceMicros", 1}, {"totalImpressions", 2}}}};
}

} // namespace

// Makes seven calls first and then compares the server's log with a table row by row. Reordering
// the calls means reordering the table.
TEST_F(AuthClientFixture, EachEndpointOnTheWire)
{
    const QString deviceToken = registeredDeviceToken();
    EXPECT_TRUE(accounts.knowsDeviceToken(deviceToken));
    const auto pairing = outcomeOf(client->createPairing(deviceToken)).value.value();
    // A pairing lasts ten minutes on the fixture's clock, which does not move by itself here, so
    // the time can be compared exactly.
    EXPECT_EQ(pairing.expiresAt, clock.now().addSecs(600).toString(Qt::ISODate));
    EXPECT_EQ(outcomeOf(client->pollPairing(pairing.pairingId, deviceToken)).value->status, "pending");
    EXPECT_TRUE(outcomeOf(client->cancelPairing(pairing.pairingId, deviceToken)).value);
    EXPECT_EQ(accounts.pairingStatus(pairing.pairingId), "cancelled");

    // Issued directly in the server's state, so it adds no request to the log.
    const QString userToken = accounts.issueUserToken();
    EXPECT_EQ(outcomeOf(client->fetchAccount(userToken)).value->user.email, "ana@example.com");
    EXPECT_FALSE(outcomeOf(client->handoffCode(userToken)).value->isEmpty());
    EXPECT_TRUE(outcomeOf(client->logout(userToken)).value);
    EXPECT_FALSE(accounts.knowsUserToken(userToken));

    struct Row {
        QByteArray method;
        QString endpoint;
        QString token;
        bool jsonBody;
    };
    const QString pairingPath = "devices/pairings/" + pairing.pairingId;
    const std::vector<Row> expected{
        {"POST", "devices/register", "", true},
        {"POST", "devices/pairings", deviceToken, false},
        {"GET", pairingPath, deviceToken, false},
        {"DELETE", pairingPath, deviceToken, false},
        {"GET", "me", userToken, false},
        {"POST", "auth/handoff", userToken, false},
        {"POST", "auth/logout", userToken, false},
    };
    // Fatal on a mismatch, since the loop below indexes the log by the table's size.
    ASSERT_EQ(server.requests().size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const standin::Request& sent = server.requests()[qsizetype(i)];
        const Row& row = expected[i];
        SCOPED_TRACE(row.endpoint.toStdString());
        EXPECT_EQ(sent.method, row.method);
        EXPECT_EQ(sent.endpoint, row.endpoint);
        // Registration is the one row with an empty token: it must send no Authorization header at
        // all, not one with an empty value.
        EXPECT_EQ(sent.hasHeader("Authorization"), !row.token.isEmpty());
        EXPECT_EQ(sent.bearerToken(), row.token);
        EXPECT_FALSE(sent.hasHeader("X-App-Version"));
        if (row.jsonBody) {
            EXPECT_EQ(sent.header("Content-Type"), "application/json");
            EXPECT_EQ(json::parse(sent.body.toStdString()), info.registrationBody());
        } else {
            // The other POSTs carry no body, so they must not announce a content type either.
            EXPECT_FALSE(sent.hasHeader("Content-Type"));
            EXPECT_TRUE(sent.body.isEmpty());
        }
    }
    // The comparison above uses registrationBody() on both sides and would follow any change to
    // it. The fixed count of 13 fields notices one that was added or dropped.
    EXPECT_EQ(json::parse(server.requests()[0].body.toStdString()).size(), 13u);
}

TEST_F(AuthClientFixture, BaseEndingInSlashGivesNoDoubledSlash)
{
    // Changed after SetUp has built the client, which works because the address is read from the
    // settings when a call is made.
    ASSERT_TRUE(defaults.set("apiBaseURL", server.baseUrl().toString() + "/"));
    EXPECT_TRUE(outcomeOf(client->fetchAccount(accounts.issueUserToken())).value);
    EXPECT_EQ(server.requests().at(0).path, "/v1/me");
}

// A pairing id is outside text: whatever it holds, it names one pairing and no other path.
TEST_F(AuthClientFixture, PairingIdIsOneSegment)
{
    const QString deviceToken = registeredDeviceToken();
    // Pasted in raw, each of these would change the request: "../../me" climbs to the account
    // endpoint, "?" starts a query and "#" cuts off the rest. "..%2Fme" looks escaped already, so
    // its percent sign has to be escaped again or the server would decode a slash.
    for (const QString id : {"a/b", "../../me", "x?y=1", "x#y", "..%2Fme", "dos palabras", "ñandú"}) {
        SCOPED_TRACE(id.toStdString());
        // Drops the registration and the previous id's requests, so that the count of two belongs
        // to this id.
        server.clearRequests();
        const auto poll = outcomeOf(client->pollPairing(id, deviceToken));
        const auto cancel = outcomeOf(client->cancelPairing(id, deviceToken));
        ASSERT_EQ(server.requests().size(), 2);
        for (const auto& sent : server.requests()) {
            EXPECT_TRUE(sent.endpoint.startsWith("devices/pairings/"));
            // The server's decoded parameter must equal the original id, which proves that the
            // escaping is undone exactly once.
            EXPECT_EQ(sent.params, QStringList{id});
            EXPECT_TRUE(sent.query.isEmpty());
        }
        ASSERT_TRUE(poll.error && cancel.error);
        // A 404 means the request reached the pairing lookup and found nothing, rather than
        // landing on some other endpoint.
        EXPECT_EQ(poll.error->status(), 404);
        EXPECT_EQ(cancel.error->status(), 404);
    }

    server.clearRequests();
    // Escaping cannot help these: an empty id leaves no segment, and URL rules resolve "." and
    // ".." as path steps. The client therefore fails before sending anything and reports it as an
    // unexpected reply.
    for (const QString id : {"", ".", ".."}) {
        const auto poll = outcomeOf(client->pollPairing(id, deviceToken));
        const auto cancel = outcomeOf(client->cancelPairing(id, deviceToken));
        ASSERT_TRUE(poll.error && cancel.error);
        EXPECT_EQ(poll.error->errorDescription(), "No se pudo conectar: respuesta inesperada del servidor");
        EXPECT_EQ(cancel.error->kind(), AuthError::Kind::network);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// Runs each kind of bad reply through fetchAccount, the shortest call that both sends a token and
// decodes a body.
TEST_F(AuthClientFixture, FailuresAndTheirDescriptions)
{
    struct Case {
        const char* name;
        standin::Script script;
        AuthError::Kind kind;
        int status;
        std::optional<qint64> attemptsLeft;
        std::optional<QString> code;
        QString description;
    };
    const auto body = [](const json& j) { return QByteArray::fromStdString(j.dump()); };
    // An error status gives a server error, and the body is used only if it decodes as a whole: a
    // mistyped attemptsLeft or hint also discards the good error text and code beside it. A null
    // error falls back to "Error del servidor (400)" but keeps its attempts, while an empty string
    // counts as a text and stays empty. A 200 whose body cannot be decoded is a network error with
    // status 0, because no usable answer arrived.
    const std::vector<Case> cases{
        {"error with code", {.status = 401, .body = body({{"error", "Sesión caducada"}, {"code", "unauthorized"}})},
         AuthError::Kind::server, 401, std::nullopt, "unauthorized", "Sesión caducada"},
        {"one attempt left", {.status = 429, .body = body({{"error", "Código incorrecto"}, {"attemptsLeft", 1}, {"hint", "x"}})},
         AuthError::Kind::server, 429, 1, std::nullopt, "Código incorrecto · te quedan 1 intentos"},
        {"no attempts left", {.status = 400, .body = body({{"error", "Código incorrecto"}, {"attemptsLeft", 0}})},
         AuthError::Kind::server, 400, 0, std::nullopt, "Código incorrecto · te quedan 0 intentos"},
        {"error null", {.status = 400, .body = body({{"error", nullptr}, {"attemptsLeft", 2}})},
         AuthError::Kind::server, 400, 2, std::nullopt, "Error del servidor (400) · te quedan 2 intentos"},
        {"error without text", {.status = 403, .body = body({{"error", ""}})},
         AuthError::Kind::server, 403, std::nullopt, std::nullopt, ""},
        {"mistyped attemptsLeft spoils the body", {.status = 400, .body = body({{"error", "x"}, {"code", "c"}, {"attemptsLeft", "2"}})},
         AuthError::Kind::server, 400, std::nullopt, std::nullopt, "Error del servidor (400)"},
        {"mistyped hint spoils the body", {.status = 422, .body = body({{"error", "x"}, {"hint", 3}})},
         AuthError::Kind::server, 422, std::nullopt, std::nullopt, "Error del servidor (422)"},
        {"HTML 500", {.status = 500, .body = "<html><body>Oops</body></html>"},
         AuthError::Kind::server, 500, std::nullopt, std::nullopt, "Error del servidor (500)"},
        {"empty 503", {.status = 503, .body = ""},
         AuthError::Kind::server, 503, std::nullopt, std::nullopt, "Error del servidor (503)"},
        {"200 without isStudent", {.status = 200, .body = body(accountWithUser({{"id", "u"}, {"email", "e"}, {"status", "active"}}))},
         AuthError::Kind::network, 0, std::nullopt, std::nullopt, "No se pudo conectar: respuesta inesperada del servidor"},
        {"200 with status null", {.status = 200, .body = body(accountWithUser({{"id", "u"}, {"email", "e"}, {"isStudent", true}, {"status", nullptr}}))},
         AuthError::Kind::network, 0, std::nullopt, std::nullopt, "No se pudo conectar: respuesta inesperada del servidor"},
        {"200 not JSON", {.status = 200, .body = "ok"},
         AuthError::Kind::network, 0, std::nullopt, std::nullopt, "No se pudo conectar: respuesta inesperada del servidor"},
    };
    const QString token = accounts.issueUserToken();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the previous row's script for the same endpoint.
        server.script("me", c.script);
        const auto outcome = outcomeOf(client->fetchAccount(token));
        // Fatal, because the checks after it dereference the error.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), c.kind);
        EXPECT_EQ(outcome.error->status(), c.status);
        EXPECT_EQ(outcome.error->attemptsLeft(), c.attemptsLeft);
        EXPECT_EQ(outcome.error->code(), c.code);
        EXPECT_EQ(outcome.error->errorDescription(), c.description);
    }

    // The connection closes without a reply. The wording after the prefix comes from the network
    // layer, so only the prefix and the presence of some text are checked.
    server.script("me", {.drop = true});
    const auto dropped = outcomeOf(client->fetchAccount(token));
    ASSERT_TRUE(dropped.error);
    EXPECT_EQ(dropped.error->kind(), AuthError::Kind::network);
    EXPECT_TRUE(dropped.error->errorDescription().startsWith("No se pudo conectar: "));
    EXPECT_FALSE(dropped.error->text().isEmpty());

    // Without this the dropped connection would still be scripted; now the server itself judges
    // the unknown token and refuses it with 401.
    server.clearScripts();
    const auto refused = outcomeOf(client->fetchAccount("not-a-token"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->status(), 401);
}

// Logout and cancel return nothing, so a success status settles them whatever the body holds. The
// last two calls show the contrast, as they do decode what they get.
TEST_F(AuthClientFixture, ReplyBodiesThatAreNeverRead)
{
    const QString deviceToken = registeredDeviceToken();
    server.script("auth/logout", {.status = 204});
    // The script answers before any token check, so a token nobody issued will do.
    EXPECT_TRUE(outcomeOf(client->logout("any")).value);
    server.script("auth/logout", {.status = 200, .body = "<html>bye</html>"});
    EXPECT_TRUE(outcomeOf(client->logout("any")).value);
    server.script("devices/pairings/p1", {.status = 200, .body = "<html>cancelled</html>"});
    EXPECT_TRUE(outcomeOf(client->cancelPairing("p1", deviceToken)).value);

    // A 201 is not enough here: expiresAt is missing, so the call fails although the server
    // reported success.
    server.script("devices/pairings", {.status = 201, .body = R"({"pairingId":"p1"})"});
    EXPECT_EQ(outcomeOf(client->createPairing(deviceToken)).error->text(), "respuesta inesperada del servidor");
    server.script("devices/pairings/p1", {.status = 200, .body = R"({"status":"pending"})"});
    const auto poll = outcomeOf(client->pollPairing("p1", deviceToken));
    ASSERT_TRUE(poll.value);
    // A pending pairing has no token yet, and its absence is no error.
    EXPECT_FALSE(poll.value->token);
}
