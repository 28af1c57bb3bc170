/*
 * Follows the account store through launches, sign-outs, retries and pairings. Each launch()
 * replaces the store but keeps keychain, settings and server, as a restart of the program would.
 * Two kinds of time are at work: the scheduler's fake time moves only when a test advances it,
 * while replies come over real loopback connections and need the event loop, which waitFor and
 * until run. Tests therefore advance time first and then wait for the reply. Most end by checking
 * that no task is left asleep.
 */
#include "AuthStoreFixture.h"
#include "support/StderrLines.h"

#include <gtest/gtest.h>

using namespace tallomar;
using State = AuthStore::State;

TEST_F(AuthStoreFixture, ALaunchWithARefusedTokenSignsOutAndTellsTheServer)
{
    // The server never issued this token, so the first account request comes back as refused.
    ASSERT_TRUE(QCoro::waitFor(keychain.set("revoked-token", Keychain::Key::userToken)));
    ASSERT_TRUE(defaults.set("macSessionExpiresAt", clock.now().addDays(3)));
    AuthStore& auth = launch();
    // Construction trusts the stored token without asking the server. The state has no address
    // yet, since that comes with the account.
    EXPECT_EQ(auth.state(), State::signedIn());
    EXPECT_TRUE(auth.sessionExpiresAt());

    QCoro::waitFor(auth.bootstrap());
    EXPECT_EQ(auth.state(), State::signedOut());
    EXPECT_EQ(userToken(), "");
    EXPECT_FALSE(defaults.date("macSessionExpiresAt"));
    EXPECT_FALSE(auth.sessionExpiresAt());
    EXPECT_EQ(signOuts, 1);
    const auto logouts = server.requestsTo("auth/logout");
    ASSERT_EQ(logouts.size(), 1);
    // The logout must still carry the refused token, although the keychain has already lost it by
    // the end.
    EXPECT_EQ(logouts.first().bearerToken(), "revoked-token");
    EXPECT_TRUE(accounts.knowsDeviceToken(deviceToken())) << "the machine stays registered";
    EXPECT_EQ(scheduler.activeCount(), 0);
}

TEST_F(AuthStoreFixture, AKeychainThatCouldNotAnswerAtConstructionLeavesTheLaunchSignedIn)
{
    // Put straight into the store: keychain.set would cache the token, and the locked read would
    // never be met.
    secrets.putItem("user_token", accounts.issueUserToken().toUtf8());
    secrets.failReads(platform::SecretStore::Status::locked);
    AuthStore& auth = launch();
    EXPECT_EQ(auth.state(), State::signedOut());

    // The failed read was not remembered as an absence, so bootstrap asks again and finds the
    // token.
    secrets.failReads(std::nullopt);
    QCoro::waitFor(auth.bootstrap());
    EXPECT_EQ(auth.state(), State::signedIn("ana@example.com"));
    EXPECT_TRUE(auth.account());
    // Starting without a readable token shows as signed out but is no sign-out, so the callback
    // must stay silent.
    EXPECT_EQ(signOuts, 0);
}

// A paired user whose keyring is still locked when the program starts is signed in once it is
// unlocked, at the account retry's pace, and standard error says once why there is no session.
TEST_F(AuthStoreFixture, ASessionBehindALockedKeyringSignsInWhenTheKeyringOpens)
{
    using Collection = platform::sim::FakeSecretStore::Collection;
    secrets.putItem("user_token", accounts.issueUserToken().toUtf8());
    secrets.putItem("device_token", "dev-kept");
    secrets.setDefaultCollection(Collection::locked);
    AuthStore* auth = nullptr;
    // Covers the launch and three fruitless retries together, because the explanation has to
    // appear once over all of them.
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        auth = &launch();
        QCoro::waitFor(auth->bootstrap());
        EXPECT_EQ(auth->state(), State::signedOut());
        for (int pass = 0; pass < 3; ++pass)
            scheduler.advance(AuthStore::accountRetrySeconds);
        EXPECT_EQ(auth->state(), State::signedOut());
        EXPECT_EQ(requestsTo("me"), 0);

        secrets.setDefaultCollection(Collection::unlocked);
        // One second short of the next retry nothing may happen; the final second then triggers
        // the read that finds the token.
        scheduler.advance(AuthStore::accountRetrySeconds - 1);
        EXPECT_EQ(auth->state(), State::signedOut());
        scheduler.advance(1);
        // The token alone signs in here; the address follows once the account request has been
        // answered.
        EXPECT_EQ(auth->state(), State::signedIn());
        ASSERT_TRUE(until([&] { return auth->account().has_value(); }));
    });
    EXPECT_EQ(auth->state(), State::signedIn("ana@example.com"));
    EXPECT_EQ(requestsTo("devices/register"), 0);
    EXPECT_EQ(signOuts, 0);
    EXPECT_EQ(scheduler.activeCount(), 0) << "the retry ended";
    EXPECT_EQ(lines.join('\n').toStdString(),
              "[auth] sin sesión hasta poder leer el llavero: el llavero está bloqueado; desbloquéalo");

    // A sign-out while the keyring is still locked ends the wait: unlocking signs nobody in.
    secrets.setDefaultCollection(Collection::locked);
    // The fixture's keychain has cached the token by now and would answer despite the lock, so
    // this part needs one with an empty memory.
    tallomar::Keychain lockedKeychain(secrets, clock);
    AuthStore& signingOut = launchOver(lockedKeychain);
    QCoro::waitFor(signingOut.bootstrap());
    QCoro::waitFor(signingOut.signOut());
    secrets.setDefaultCollection(Collection::unlocked);
    scheduler.advance(AuthStore::accountRetrySeconds);
    EXPECT_EQ(signingOut.state(), State::signedOut());
    EXPECT_EQ(scheduler.activeCount(), 0);
    // The store refers to lockedKeychain, a local that is destroyed before TearDown runs, so the
    // store has to go first.
    retire();
}

// A keyring that takes its time: the launch shows what a locked one shows meanwhile, and the
// session stored there signs in once it answers, with no device registered on the way.
TEST_F(AuthStoreFixture, ALaunchWaitsForASlowKeyringWithoutHoldingAnythingUp)
{
    secrets.putItem("user_token", accounts.issueUserToken().toUtf8());
    secrets.putItem("device_token", "dev-kept");
    secrets.holdAnswers();
    AuthStore& auth = launch();
    // A QCoro task starts running when it is called, so by the next line it has reached the held
    // read and handed control back.
    QCoro::Task<> bootstrap = auth.bootstrap();
    EXPECT_EQ(auth.state(), State::signedOut());
    EXPECT_FALSE(bootstrap.isReady());

    secrets.releaseAnswers();
    QCoro::waitFor(bootstrap);
    EXPECT_EQ(auth.state(), State::signedIn("ana@example.com"));
    // The stored device token becomes readable together with the session, so there was never a
    // reason to register.
    EXPECT_EQ(requestsTo("devices/register"), 0);
    EXPECT_EQ(signOuts, 0);
}

TEST_F(AuthStoreFixture, ADeviceIsRegisteredOnlyWhenTheKeychainSaysItHasNone)
{
    using Status = platform::SecretStore::Status;
    // In each of these cases a device token may exist that simply cannot be read. Registering then
    // would replace a good identity with a new one.
    for (const Status failure : {Status::locked, Status::denied, Status::timedOut, Status::failed}) {
        SCOPED_TRACE(platform::SecretStore::statusName(failure).toStdString());
        clock.advance(Keychain::quietSeconds); // past a time-out's quiet period
        secrets.failReads(failure);
        QCoro::waitFor(launch().bootstrap());
        EXPECT_EQ(requestsTo("devices/register"), 0);
    }

    // Signed in with the account still to load: the account retry is the next chance.
    clock.advance(Keychain::quietSeconds);
    secrets.failReads(std::nullopt);
    // Setting the token also caches it, so the locked reads that follow hide only the device
    // token.
    ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken)));
    secrets.failReads(Status::locked);
    // Fails the account request once, which leaves a retry asleep for the second half of the test.
    server.script("me", standin::Script{.status = 503, .times = 1});
    AuthStore& auth = launch();
    QCoro::waitFor(auth.bootstrap());
    EXPECT_EQ(requestsTo("devices/register"), 0);

    secrets.failReads(std::nullopt);
    scheduler.advance(AuthStore::accountRetrySeconds);
    ASSERT_TRUE(until([&] { return auth.account().has_value(); }));
    // Checked as soon as the account has arrived, so the same retry pass must have registered the
    // device by then.
    EXPECT_EQ(requestsTo("devices/register"), 1);
    EXPECT_TRUE(accounts.knowsDeviceToken(deviceToken()));
    // A further launch finds the token that was just stored and registers nothing.
    QCoro::waitFor(launch().bootstrap());
    EXPECT_EQ(requestsTo("devices/register"), 1);
}

TEST_F(AuthStoreFixture, AnUnreachableServerIsAskedAgainEveryThirtySeconds)
{
    ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken)));
    // Nothing is expected to listen on this port, so the connection is refused at once. An
    // unreachable server is no reason to sign out.
    ASSERT_TRUE(defaults.set("apiBaseURL", QString("http://127.0.0.1:1/v1")));
    AuthStore& auth = launch();
    QCoro::waitFor(auth.bootstrap());
    EXPECT_EQ(auth.state(), State::signedIn());
    EXPECT_FALSE(auth.account());

    // Back, but failing once more.
    ASSERT_TRUE(defaults.set("apiBaseURL", server.baseUrl().toString()));
    server.script("me", standin::Script{.status = 503, .times = 1});
    // 29 seconds bring no request and the thirtieth brings one. That one gets the scripted 503,
    // after which the task sleeps for another 30.
    scheduler.advance(29);
    EXPECT_EQ(requestsTo("me"), 0);
    passUntilAsleep(1);
    EXPECT_EQ(requestsTo("me"), 1);
    EXPECT_EQ(auth.state(), State::signedIn());

    // Not passUntilAsleep: this pass succeeds and ends the retry, so waiting for it to sleep again
    // would run into the deadline.
    scheduler.advance(30);
    ASSERT_TRUE(until([&] { return auth.account().has_value(); }));
    EXPECT_EQ(requestsTo("me"), 2);
    EXPECT_EQ(auth.state(), State::signedIn("ana@example.com"));
    EXPECT_EQ(scheduler.activeCount(), 0);
}

TEST_F(AuthStoreFixture, ALateAccountAnswerIsDroppedAfterASignOutOrANewPairing)
{
    struct Row {
        const char* name;
        // Without a status the held request gets the server's normal answer once it is released.
        std::optional<int> scriptedStatus;
        bool pairAgain; // instead of signing out, a pairing stores another token
        State state;
    };
    const std::vector<Row> rows = {
        {"signed out, account arrives", std::nullopt, false, State::signedOut()},
        {"signed out, server fails", 500, false, State::signedOut()},
        {"paired again, account arrives", std::nullopt, true, State::signedIn()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken)));
        // Holding the reply leaves time to change the token while the request is under way.
        server.script("me", standin::Script{.status = row.scriptedStatus, .hold = true, .times = 1});
        AuthStore& auth = launch();
        auto starting = auth.bootstrap();
        // Without this wait the token could change before the request was sent, and there would be
        // no late answer to test.
        ASSERT_TRUE(until([&] { return server.heldCount("me") == 1; }));
        if (row.pairAgain)
            ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken)));
        else
            QCoro::waitFor(auth.signOut());
        server.release("me");
        QCoro::waitFor(std::move(starting));

        // After a new pairing the store stays signed in but without an address, since the only
        // account that arrived belonged to the old token.
        EXPECT_EQ(auth.state(), row.state);
        EXPECT_FALSE(auth.account());
        // A 500 would normally put a retry to sleep, as the 503 does in the tests above; once the
        // token has changed it must not.
        EXPECT_EQ(scheduler.activeCount(), 0) << "no account retry";
    }
}

TEST_F(AuthStoreFixture, RefreshAppliesOnlyForTheCurrentToken)
{
    AuthStore& signedOut = launch();
    int notices = 0;
    QObject::connect(&signedOut, &AuthStore::changed, [&] { ++notices; });
    EXPECT_FALSE(QCoro::waitFor(signedOut.refresh()));
    EXPECT_EQ(notices, 0) << "without a token nothing is published";

    ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken)));
    accounts.user(standin::AccountBackend::defaultUserId)->onboarded = false;
    // This destroys the first store, so signedOut must not be used from here on.
    AuthStore& auth = launch();
    QCoro::waitFor(auth.confirmProfile());
    EXPECT_TRUE(auth.needsOnboarding());
    EXPECT_TRUE(auth.profileStillMissing());

    // With the field gone from the answer, a refresh that is applied clears the onboarding need.
    // The flag thus shows whether an answer was used or dropped.
    accounts.user(standin::AccountBackend::defaultUserId)->onboarded = std::nullopt;
    server.script("me", standin::Script{.hold = true, .times = 1});
    auto refreshing = auth.refresh();
    ASSERT_TRUE(until([&] { return server.heldCount("me") == 1; }));
    EXPECT_TRUE(auth.isBusy());
    ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken)));
    server.release("me");
    EXPECT_FALSE(QCoro::waitFor(std::move(refreshing)));
    EXPECT_FALSE(auth.isBusy());
    EXPECT_TRUE(auth.needsOnboarding()) << "the answer for the old token was dropped";

    // The same answer, now asked for with the current token, is applied.
    EXPECT_TRUE(QCoro::waitFor(auth.refresh()));
    EXPECT_FALSE(auth.needsOnboarding());
    EXPECT_FALSE(auth.profileStillMissing());

    ASSERT_TRUE(QCoro::waitFor(keychain.set("revoked-token", Keychain::Key::userToken)));
    EXPECT_FALSE(QCoro::waitFor(auth.refresh()));
    EXPECT_EQ(auth.state(), State::signedOut());
    // Only the refused token counts as a sign-out; the refreshes that returned false earlier did
    // not add one.
    EXPECT_EQ(signOuts, 1);
}

TEST_F(AuthStoreFixture, WholeCalendarDaysUntilTheSessionEnds)
{
    // The fake clock stands at 2026-03-02 09:00 UTC, the zone the fixture counts days in.
    struct Row {
        const char* name;
        QDateTime expiry;
        std::optional<int> days;
    };
    const QDate today = clock.now().date();
    // Dates are compared, not spans of 24 hours. From 09:00, 23:00 today is 14 hours away and
    // gives 0, while 00:30 tomorrow is 15.5 hours away and gives 1. Eight days ahead at 08:00 is
    // an hour short of eight full days and still gives 8. A past expiry gives 0, not -2.
    const std::vector<Row> rows = {
        {"later today", QDateTime(today, QTime(23, 0), Qt::UTC), 0},
        {"tomorrow just after midnight", QDateTime(today.addDays(1), QTime(0, 30), Qt::UTC), 1},
        {"eight days ahead", QDateTime(today.addDays(8), QTime(8, 0), Qt::UTC), 8},
        {"already past", clock.now().addDays(-2), 0},
    };
    ASSERT_TRUE(QCoro::waitFor(keychain.set("token", Keychain::Key::userToken)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(defaults.set("macSessionExpiresAt", row.expiry));
        // Each row launches anew so that the store starts from the expiry just saved.
        EXPECT_EQ(launch().daysUntilExpiry(), row.days);
    }

    // One second ahead, so the first check finds nothing due, and advancing the clock by one
    // second lands exactly on the expiry.
    ASSERT_TRUE(defaults.set("macSessionExpiresAt", clock.now().addSecs(1)));
    AuthStore& auth = launch();
    QCoro::waitFor(auth.expireIfDue());
    EXPECT_EQ(auth.state(), State::signedIn());
    clock.advance(1);
    QCoro::waitFor(auth.expireIfDue());
    EXPECT_EQ(auth.state(), State::signedOut()) << "an expiry exactly now has passed";
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(auth.daysUntilExpiry(), std::nullopt);
}

// At a quit no later turn comes: a store that goes with its tasks asleep ends them itself and
// leaves nothing scheduled (the sanitizer build tells whether their frames were freed).
TEST_F(AuthStoreFixture, AStoreGoneWithItsTasksAsleepEndsThemAndSchedulesNothing)
{
    // Each entry leaves one task asleep in a different loop of the store.
    const std::function<void()> asleep[] = {
        [&] { // an account retry, the server away
            ASSERT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), Keychain::Key::userToken)));
            server.script("me", standin::Script{.status = 503, .times = 1});
            QCoro::waitFor(launch().bootstrap());
        },
        [&] { // a pairing poll, the user not there yet
            // connect() returns once the pairing is set up, while its polling goes on in the
            // background.
            QCoro::waitFor(launch().connect());
            ASSERT_EQ(store->connectPhase(), ConnectPhase::waiting);
        },
    };
    for (const auto& fallAsleep : asleep) {
        fallAsleep();
        // Without a sleeping task the check after the reset would pass and prove nothing.
        ASSERT_EQ(scheduler.activeCount(), 1);
        store.reset();
        // Checked with no event loop turn in between, so the store must have cancelled the sleep
        // while being destroyed.
        EXPECT_EQ(scheduler.activeCount(), 0);
        // Otherwise the pairing case would launch with the session left by the retry case.
        keychain.remove(Keychain::Key::userToken);
    }
}
