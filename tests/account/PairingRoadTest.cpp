/*
 * Walks one machine through registration, pairing, the account request and the earnings refresh,
 * and ends by reading the saved earnings file. Each step feeds the next: the device token opens
 * the pairing, the approved pairing yields the user token, and that token in the keychain serves
 * the refresh. The figures are planted in the server's user first, so the file can be compared
 * with known amounts.
 */
#include "AuthOutcome.h"
#include "support/AccountServerFixture.h"
#include "tallomar/account/AuthClient.h"
#include "tallomar/engine/EarningsStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tallomar;
using nlohmann::json;

// From an unregistered machine to earnings on disk, through the stand-in server.
TEST_F(AccountServerFixture, RegisterPairReadAndKeepTheEarnings)
{
    // A reference, so the amounts set here are the ones the server answers with. They are in
    // millionths of a dollar: 250'000 is 0.25 USD.
    auto& user = *accounts.user(standin::AccountBackend::defaultUserId);
    user.balanceMicros = 8'250'000;
    user.totalImpressions = 1234;
    const QTimeZone zone("America/Argentina/Buenos_Aires");
    // The day is taken in the same zone the store is given below. Near midnight the UTC date could
    // differ and the day keys would not match.
    const QDate today = clock.now().toTimeZone(zone).date();
    user.daily[today.addDays(-1)] = {1'500'000, 25};
    user.daily[today] = {250'000, 4};

    const DeviceInfo info = device();
    const AuthClient client(config, http, info);
    EarningsStore earnings(config, keychain, http, clock, [&] { return zone; });

    const auto deviceToken = outcomeOf(client.registerDevice()).value.value();
    ASSERT_TRUE(QCoro::waitFor(keychain.set(deviceToken, Keychain::Key::deviceToken)));
    const auto pairing = outcomeOf(client.createPairing(*keychain.get(Keychain::Key::deviceToken))).value.value();
    // The same request is sent before and after the approval, and only the approval between them
    // turns "pending" into "connected" with a token.
    EXPECT_EQ(outcomeOf(client.pollPairing(pairing.pairingId, deviceToken)).value->status, "pending");
    ASSERT_TRUE(accounts.approvePairing(pairing.pairingId));
    const auto poll = outcomeOf(client.pollPairing(pairing.pairingId, deviceToken)).value.value();
    ASSERT_EQ(poll.status, "connected");
    ASSERT_TRUE(poll.token);
    ASSERT_TRUE(QCoro::waitFor(keychain.set(*poll.token, Keychain::Key::userToken)));

    const auto account = outcomeOf(client.fetchAccount(*keychain.get(Keychain::Key::userToken))).value.value();
    EXPECT_EQ(account.user.email, "ana@example.com");
    ASSERT_EQ(account.devices.size(), 1u);
    EXPECT_EQ(account.devices[0].deviceUuid, info.deviceID);
    EXPECT_EQ(account.devices[0].memoryGb, info.memoryGb);

    QCoro::waitFor(earnings.refreshFromServer());
    // The file is read only after flush(), so the check does not depend on when the store would
    // write by itself.
    earnings.flush();
    QFile file(QDir(config.supportDirectory()).filePath("earnings.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const json saved = json::parse(file.readAll().toStdString());
    EXPECT_EQ(saved["balanceMicros"], 8'250'000);
    EXPECT_EQ(saved["totalImpressions"], 1234);
    // The list covers seven days and ends today: index 6 is today, 5 is yesterday and 0 is six
    // days ago. Days without server data are still present, with zero impressions.
    ASSERT_EQ(saved["days"].size(), 7u);
    EXPECT_EQ(saved["days"][5], DayEarning({today.addDays(-1).toString("yyyy-MM-dd"), today.addDays(-1).startOfDay(zone), 25, 1.5}).toJson());
    EXPECT_EQ(saved["days"][6]["dayKey"], today.toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(saved["days"][6]["amountUSD"], 0.25);
    EXPECT_EQ(saved["days"][0]["impressions"], 0);
}
