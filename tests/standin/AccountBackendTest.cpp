/*
 * Drives the account backend over HTTP as a client would, and reaches into the same backend object
 * for what a client can't do, such as approving a pairing or crediting earnings. A device
 * registers for a token, opens a pairing with it and, once that is approved, polls it to receive a
 * user token for the account endpoints. Expiry and daily rows depend on the fixture's clock, which
 * the tests set or advance themselves.
 */
#include "support/AccountServerFixture.h"
#include "tallomar/core/UrlPath.h"

#include <gtest/gtest.h>

using nlohmann::json;
using standin::AccountBackend;

namespace {

// The status stays 0 when no reply came, which matches no status the tests expect.
struct Reply {
    int status = 0;
    json body;
};

struct AccountBackendFixture : AccountServerFixture {
    // Sends one request and waits for the reply. The endpoint is joined to the base URL as given,
    // so callers must encode special characters in the query themselves.
    Reply call(const QByteArray& method, const QString& endpointAndQuery, const QString& token = {},
               const std::optional<json>& body = std::nullopt)
    {
        tallomar::HttpRequest request{.method = method,
                                      .url = QUrl(server.baseUrl().toString() + "/" + endpointAndQuery, QUrl::StrictMode),
                                      .bearerToken = token};
        if (body)
            request.body = QByteArray::fromStdString(body->dump());
        const tallomar::HttpResult result = QCoro::waitFor(http.send(std::move(request)));
        const auto* response = std::get_if<tallomar::HttpResponse>(&result);
        if (!response) {
            // Marks the test as failed but lets it go on, since a function that returns a Reply
            // can't use the fatal macros.
            ADD_FAILURE() << "no reply from " << endpointAndQuery.toStdString();
            return {};
        }
        // With exceptions off, a body that isn't JSON, such as the empty one of a 204, gives a
        // discarded value instead of ending the test.
        return {response->status, json::parse(response->body.toStdString(), nullptr, false)};
    }

    // Returns the device token, or an empty string if the reply has none. The default description
    // comes back later in the account's device list.
    QString registerDevice(const json& description = {{"deviceId", "D-1"}, {"chip", "M9"}, {"memoryGb", 16}})
    {
        const Reply reply = call("POST", "devices/register", {}, description);
        EXPECT_EQ(reply.status, 200);
        return QString::fromStdString(reply.body.value("token", ""));
    }

    QString openPairing(const QString& deviceToken)
    {
        return QString::fromStdString(call("POST", "devices/pairings", deviceToken).body.value("pairingId", ""));
    }
};

} // namespace

TEST_F(AccountBackendFixture, EveryEndpointWantsItsOwnKindOfToken)
{
    QStringList registered;
    // Collects tokens as the backend reports them; one registration must give exactly one report,
    // with the token the client received.
    accounts.onDeviceRegistered = [&](const QString& token) { registered << token; };
    const QString deviceToken = registerDevice();
    EXPECT_EQ(registered, QStringList{deviceToken});
    const QString pairingId = openPairing(deviceToken);
    const QString userToken = accounts.issueUserToken();

    struct Row {
        QByteArray method;
        QString endpoint;
        QString rightToken;
    };
    // Logout has to stay last: it ends the user token that the rows before it need.
    const std::vector<Row> rows{
        {"POST", "devices/pairings", deviceToken},
        {"GET", "devices/pairings/" + pairingId, deviceToken},
        {"DELETE", "devices/pairings/" + pairingId, deviceToken},
        {"GET", "me", userToken},
        {"GET", "me/earnings/daily?days=7&tz=UTC", userToken},
        {"POST", "auth/handoff", userToken},
        {"POST", "auth/logout", userToken},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.endpoint.toStdString());
        const QString wrongToken = row.rightToken == deviceToken ? userToken : deviceToken;
        // No token, an unknown one and a valid one of the other kind must all be refused alike.
        // They are tried before the right token, so the endpoint has not yet done its work.
        for (const QString& token : {QString(), QString("nonsense"), wrongToken}) {
            const Reply refused = call(row.method, row.endpoint, token);
            EXPECT_EQ(refused.status, 401);
            EXPECT_EQ(refused.body["code"], "unauthorized");
        }
        // Success codes differ between endpoints, for example 204 for a cancelled pairing, so
        // anything below 300 counts.
        EXPECT_LT(call(row.method, row.endpoint, row.rightToken).status, 300);
    }
    EXPECT_FALSE(accounts.knowsUserToken(userToken));
    // A registration without a deviceId is a bad request.
    EXPECT_EQ(call("POST", "devices/register", {}, json{{"chip", "M9"}}).status, 400);
}

TEST_F(AccountBackendFixture, APairingWaitsUntilApprovedCancelledOrExpired)
{
    const QString deviceToken = registerDevice();
    const QString otherDevice = registerDevice({{"deviceId", "D-2"}});

    const QString approved = openPairing(deviceToken);
    EXPECT_EQ(call("GET", "devices/pairings/" + approved, deviceToken).body, (json{{"status", "pending"}}));
    // Another device's valid token gets 404, not 401: the pairing looks as if it didn't exist.
    EXPECT_EQ(call("GET", "devices/pairings/" + approved, otherDevice).status, 404);
    EXPECT_TRUE(accounts.approvePairing(approved));
    // Only a pending pairing can be approved, so the second try is refused.
    EXPECT_FALSE(accounts.approvePairing(approved));
    const Reply connected = call("GET", "devices/pairings/" + approved, deviceToken);
    EXPECT_EQ(connected.body["status"], "connected");
    // The clock has not been moved since the approval, so thirty days from now is an exact value
    // to compare with.
    EXPECT_EQ(connected.body["expiresAt"], clock.now().addDays(30).toString(Qt::ISODate).toStdString());
    EXPECT_EQ(connected.body["onboarded"], true);
    const QString userToken = QString::fromStdString(connected.body["token"]);
    const Reply me = call("GET", "me", userToken);
    EXPECT_EQ(me.body["user"]["id"], AccountBackend::defaultUserId);
    // The deviceId sent at registration is listed as deviceUuid. The second device is missing here
    // because it never opened a pairing.
    EXPECT_EQ(me.body["devices"], (json::array({{{"deviceUuid", "D-1"}, {"chip", "M9"}, {"memoryGb", 16}}})));
    EXPECT_EQ(me.body["earnings"], (json{{"balanceMicros", 0}, {"totalImpressions", 0}, {"payoutsEnabled", false}}));

    const QString cancelled = openPairing(deviceToken);
    EXPECT_EQ(call("DELETE", "devices/pairings/" + cancelled, deviceToken).status, 204);
    EXPECT_FALSE(accounts.approvePairing(cancelled));
    EXPECT_EQ(call("GET", "devices/pairings/" + cancelled, deviceToken).body["status"], "cancelled");

    const QString expired = openPairing(deviceToken);
    // Moves the clock past the pairing's lifetime; no call is needed to end it, as the status
    // changes by itself.
    clock.advance(600);
    EXPECT_EQ(accounts.pairingStatus(expired), "expired");
    EXPECT_FALSE(accounts.approvePairing(expired));
    EXPECT_EQ(call("GET", "devices/pairings/" + expired, deviceToken).body["status"], "expired");
    // Pairings that have ended are still listed, in the order in which they were opened.
    EXPECT_EQ(accounts.pairingIds(), (QStringList{approved, cancelled, expired}));
}

TEST_F(AccountBackendFixture, DailyRowsEndTodayInTheAskedZone)
{
    const QString token = accounts.issueUserToken();
    // One in the morning UTC on 2 March is 22:00 on 1 March in Buenos Aires, three hours behind.
    // Three days there run from 27 February to 1 March, and days without earnings are filled with
    // zeros.
    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(1, 0), Qt::UTC));
    accounts.user(AccountBackend::defaultUserId)->daily[QDate(2026, 3, 1)] = {2'000'000, 7};

    const Reply rows = call("GET", "me/earnings/daily?days=3&tz=America/Argentina/Buenos_Aires", token);
    ASSERT_EQ(rows.status, 200);
    EXPECT_EQ(rows.body["days"], (json::array({{{"day", "2026-02-27"}, {"amountMicros", 0}, {"impressions", 0}},
                                               {{"day", "2026-02-28"}, {"amountMicros", 0}, {"impressions", 0}},
                                               {{"day", "2026-03-01"}, {"amountMicros", 2'000'000}, {"impressions", 7}}})));
    EXPECT_EQ(call("GET", "me/earnings/daily?days=1&tz=UTC", token).body["days"][0]["day"], "2026-03-02");
    // Zones named Etc/GMT have their sign reversed: +3 lies three hours behind UTC, so today is
    // still 1 March. The plus is sent as %2B to survive the decoding of the query.
    EXPECT_EQ(call("GET", "me/earnings/daily?days=1&tz=Etc/GMT%2B3", token).body["days"][0]["day"], "2026-03-01");
    // An unencoded "+" reads as a blank, as on any form server.
    EXPECT_EQ(call("GET", "me/earnings/daily?days=1&tz=Etc/GMT+3", token).status, 400);
    EXPECT_EQ(call("GET", "me/earnings/daily?days=0&tz=UTC", token).status, 400);
    EXPECT_EQ(call("GET", "me/earnings/daily?days=7&tz=Nowhere/Atlantis", token).status, 400);
}

TEST_F(AccountBackendFixture, AnAccountDeviceThatNeverRegisteredIsListedByItsIdAlone)
{
    const QString token = accounts.issueUserToken();
    // Set directly on the account, without a registration, so there is no chip or memory to
    // report; those fields are left out, not sent as null.
    accounts.user(AccountBackend::defaultUserId)->deviceIds = {"D-unregistered"};
    const Reply me = call("GET", "me", token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["devices"], (json::array({{{"deviceUuid", "D-unregistered"}}})));
}

TEST_F(AccountBackendFixture, SessionEarningsGoToTheUserTheDeviceIsConnectedTo)
{
    accounts.addUser({.id = "other", .email = "luis@example.com"});
    const QString paired = registerDevice();
    // The second argument chooses the account. Without it the approval goes to the default user.
    ASSERT_TRUE(accounts.approvePairing(openPairing(paired), "other"));
    const QString unpaired = registerDevice({{"deviceId", "D-2"}});

    // Two impressions worth 3000 micros in total, not 3000 apiece: the balance below is 3000. The
    // zone decides which day the earnings are entered under.
    accounts.credit(paired, 2, 3000, QTimeZone::utc());
    accounts.credit(unpaired, 1, 1500, QTimeZone::utc());

    const auto* other = accounts.user("other");
    EXPECT_EQ(other->balanceMicros, 3000);
    EXPECT_EQ(other->totalImpressions, 2);
    EXPECT_EQ(other->daily.value(clock.now().toUTC().date()).impressions, 2);
    // Earnings of a device that isn't connected to an account go to the default user.
    EXPECT_EQ(accounts.user(AccountBackend::defaultUserId)->balanceMicros, 1500);
}
