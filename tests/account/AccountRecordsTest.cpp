/*
 * Checks how account and pairing JSON is decoded and how an AuthError is worded, without a server
 * or an event loop. The decoding tests start from a valid body, change one thing and compare the
 * path of the field that failed, or "ok" when nothing did. A second look at the decoded values
 * makes sure that accepted fields also arrive where they belong. The error test does the same with
 * a table of finished Spanish sentences.
 */
#include "tallomar/core/AccountResponse.h"
#include "support/DecodeFailure.h"
#include "tallomar/account/AuthError.h"
#include "tallomar/account/PairingPoll.h"
#include "tallomar/account/PairingStart.h"
#include "tallomar/core/DecodeError.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tallomar;
using Json = nlohmann::json;
using testing_support::decodeFailure;

namespace {

// The smallest body that decodes. Each case gets its own copy to change, so a failure can only
// come from that case's change.
Json minimalAccount()
{
    return Json{{"user", {{"id", "u-1"}, {"email", "ana@example.org"}, {"isStudent", false}, {"status", "active"}}},
                {"devices", Json::array()},
                {"earnings", {{"balanceMicros", 2'500'000}, {"totalImpressions", 41}}}};
}

// A device with its optional fields filled in as well; the cases below show that deviceUuid alone
// is enough.
Json fullDevice()
{
    return Json{{"deviceUuid", "D-1"}, {"marketingName", "Portátil"}, {"chip", "M9"}, {"memoryGb", 16},
                {"osVersion", "15.1"}, {"appVersion", "1.4.0"}, {"lastSeen", "2026-03-01T10:00:00Z"}};
}

} // namespace

TEST(AccountRecords, AccountResponseDecoding)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        // The dotted path of the offending field, with an index for array items, or "ok".
        std::string failsOn;
    };
    // Types are strict: 0 is no boolean, "16" no number and 1.5 no whole amount. Null passes for
    // an optional field but fails for a required one, just as a missing key does. In "a device
    // without uuid" a good device takes index 0, so the bad one must be reported as
    // devices[1].deviceUuid, which shows that the index is counted and not fixed. An array in
    // place of earnings is blamed on earnings itself, not on a field inside it.
    const std::vector<Case> cases{
        {"only required fields, no devices", [](Json&) {}, "ok"},
        {"a full device", [](Json& j) { j["devices"].push_back(fullDevice()); }, "ok"},
        {"unknown keys everywhere",
         [](Json& j) {
             j["extra"] = 1;
             j["user"]["plan"] = {{"a", 1}};
             j["earnings"]["pending"] = "x";
             j["devices"].push_back({{"deviceUuid", "D-2"}, {"colour", "red"}});
         },
         "ok"},
        {"optionals null", [](Json& j) { j["user"]["onboarded"] = nullptr; j["user"]["displayName"] = nullptr; j["earnings"]["payoutsEnabled"] = nullptr; }, "ok"},
        {"user without isStudent", [](Json& j) { j["user"].erase("isStudent"); }, "user.isStudent"},
        {"user status null", [](Json& j) { j["user"]["status"] = nullptr; }, "user.status"},
        {"isStudent a number", [](Json& j) { j["user"]["isStudent"] = 0; }, "user.isStudent"},
        {"onboarded a string", [](Json& j) { j["user"]["onboarded"] = "yes"; }, "user.onboarded"},
        {"devices missing", [](Json& j) { j.erase("devices"); }, "devices"},
        {"devices null", [](Json& j) { j["devices"] = nullptr; }, "devices"},
        {"a device without uuid", [](Json& j) { j["devices"].push_back(fullDevice()); j["devices"].push_back({{"chip", "x"}}); }, "devices[1].deviceUuid"},
        {"memoryGb a string", [](Json& j) { auto d = fullDevice(); d["memoryGb"] = "16"; j["devices"].push_back(d); }, "devices[0].memoryGb"},
        {"balance a fraction", [](Json& j) { j["earnings"]["balanceMicros"] = 1.5; }, "earnings.balanceMicros"},
        {"totalImpressions missing", [](Json& j) { j["earnings"].erase("totalImpressions"); }, "earnings.totalImpressions"},
        {"earnings an array", [](Json& j) { j["earnings"] = Json::array(); }, "earnings"},
    };
    for (const auto& c : cases) {
        Json json = minimalAccount();
        c.change(json);
        // The case name is printed on failure, as many rows expect the same "ok".
        EXPECT_EQ(decodeFailure<AccountResponse>(json), c.failsOn) << c.name;
    }

    Json json = minimalAccount();
    json["devices"].push_back(fullDevice());
    // An explicit false has to stay distinct from a missing value; displayName and payoutsEnabled,
    // which are left out, cover the missing side.
    json["user"]["onboarded"] = false;
    const auto account = AccountResponse::fromJson(json);
    EXPECT_EQ(account.user.email, "ana@example.org");
    EXPECT_EQ(account.user.onboarded, false);
    EXPECT_FALSE(account.user.displayName);
    EXPECT_EQ(account.devices.at(0).memoryGb, 16);
    EXPECT_EQ(account.devices.at(0).marketingName, QString("Portátil"));
    EXPECT_EQ(account.earnings.balanceMicros, 2'500'000);
    EXPECT_EQ(account.earnings.totalImpressions, 41);
    EXPECT_FALSE(account.earnings.payoutsEnabled);
}

// Pairing times are kept as the text the server sent. A "connected" answer with a null token still
// decodes, so whoever uses a poll must check for the token and not rely on the status alone.
TEST(AccountRecords, PairingDecoding)
{
    EXPECT_EQ(decodeFailure<PairingStart>({{"pairingId", "p1"}, {"expiresAt", "2026-03-02T09:10:00Z"}}), "ok");
    EXPECT_EQ(decodeFailure<PairingStart>({{"pairingId", "p1"}}), "expiresAt");
    // Both values are odd here, but "x" is acceptable text for expiresAt, so only the numeric id
    // is reported.
    EXPECT_EQ(decodeFailure<PairingStart>({{"pairingId", 7}, {"expiresAt", "x"}}), "pairingId");

    EXPECT_EQ(decodeFailure<PairingPoll>({{"status", "pending"}}), "ok");
    EXPECT_EQ(decodeFailure<PairingPoll>({{"status", "connected"}, {"token", nullptr}, {"onboarded", nullptr}}), "ok");
    EXPECT_EQ(decodeFailure<PairingPoll>({{"token", "t"}}), "status");
    EXPECT_EQ(decodeFailure<PairingPoll>({{"status", "connected"}, {"token", 5}}), "token");
    EXPECT_EQ(decodeFailure<PairingPoll>({{"status", "connected"}, {"onboarded", 1}}), "onboarded");

    // The unknown key x is ignored, and the absent onboarded stays empty instead of becoming
    // false.
    const auto poll = PairingPoll::fromJson({{"status", "connected"}, {"token", "ut"}, {"expiresAt", "2026-04-01T00:00:00Z"}, {"x", 1}});
    EXPECT_EQ(poll.token, QString("ut"));
    EXPECT_EQ(poll.expiresAt, QString("2026-04-01T00:00:00Z"));
    EXPECT_FALSE(poll.onboarded);
}

// A network error puts a fixed prefix before its text. A server error shows its text as it is and
// adds the attempts suffix whenever a count is present, so 0 and -2 are shown too and 1 gets no
// singular form. An empty text stays empty, which leaves " · te quedan 3 intentos" with its
// leading separator. Neither the HTTP status nor the code appears in the sentence.
TEST(AccountRecords, AuthErrorDescriptions)
{
    struct Case {
        AuthError error;
        QString description;
    };
    const std::vector<Case> cases{
        {AuthError::network("se agotó el tiempo"), "No se pudo conectar: se agotó el tiempo"},
        {AuthError::network("respuesta inesperada del servidor"), "No se pudo conectar: respuesta inesperada del servidor"},
        {AuthError::server("Código incorrecto", std::nullopt, 400, std::nullopt), "Código incorrecto"},
        {AuthError::server("Código incorrecto", 1, 400, "bad_code"), "Código incorrecto · te quedan 1 intentos"},
        {AuthError::server("Código incorrecto", 0, 429, std::nullopt), "Código incorrecto · te quedan 0 intentos"},
        {AuthError::server("x", -2, 400, std::nullopt), "x · te quedan -2 intentos"},
        {AuthError::server("", std::nullopt, 400, std::nullopt), ""},
        {AuthError::server("", 3, 400, std::nullopt), " · te quedan 3 intentos"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        // what() carries the same sentence as UTF-8, so logging the exception loses no accents.
        EXPECT_EQ(QString::fromUtf8(c.error.what()), c.description);
    }
}
