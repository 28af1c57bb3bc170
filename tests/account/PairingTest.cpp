/*
 * Follows the pairing of a machine through AuthStore, from the request and the opened page to the
 * polling and its end in sign-in, expiry, cancellation or failure. Time is simulated: a test moves
 * the scheduler to make a poll due, then waits for the real loopback reply before it checks the
 * phase. Launching again over the same defaults and keychain plays a restart, so what one launch
 * stored is what the next one finds. Scripted replies stand in for the server where a test needs a
 * particular answer, failure or delay.
 */
#include "AuthStoreFixture.h"
#include "tools/standin/DashboardPages.h"

#include <gtest/gtest.h>

using namespace tallomar;
using nlohmann::json;
using State = AuthStore::State;

namespace {

// One spelling of the path serves both for scripting the answers and for counting the requests.
QString pollEndpoint(const QString& id)
{
    return "devices/pairings/" + id;
}

// The store's own lines among what was written to the standard error stream.
QString authLines(const std::string& written)
{
    QString lines;
    // Empty parts are dropped and each kept line gets its line break back, so the result is either
    // empty or ends in a line break, as the expected texts in the tables do.
    for (const QString& line : QString::fromStdString(written).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("[auth] "))
            lines += line + '\n';
    }
    return lines;
}

int pollsOf(const standin::Server& server, const QString& id)
{
    const auto requests = server.requestsTo(pollEndpoint(id));
    // Only GET requests count as polls; a request with another method on the same path is left
    // out.
    return int(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "GET"; }));
}

// Leaving times at 0 sets no number of replies, which suits a pairing that is polled again and
// again. A test that wants the scripted answer for a set number of requests passes that number.
standin::Script answering(int status, const json& body, int times = 0)
{
    return standin::Script{.status = status, .body = QByteArray::fromStdString(body.dump()), .times = times};
}

} // namespace

// The whole road as a person takes it: the page the store opens is the stand-in's own, and
// its button approves the pairing.
TEST_F(AuthStoreFixture, PairsThroughTheBrowserPageSignsInAndOut)
{
    // Both the pages and the panel address must be in place before launch(), so that the address
    // the store opens leads back to this server.
    server.add<standin::DashboardPages>(accounts);
    ASSERT_TRUE(defaults.set("panelBaseURL", server.baseUrl().toString()));
    AuthStore& auth = launch();
    QList<ConnectPhase> phaseAtEachNotice;
    QObject::connect(&auth, &AuthStore::changed, [&] { phaseAtEachNotice << auth.connectPhase(); });

    QCoro::waitFor(auth.connect());
    ASSERT_EQ(accounts.pairingIds().size(), 1);
    const QString id = accounts.pairingIds().first();
    EXPECT_TRUE(accounts.knowsDeviceToken(deviceToken()));
    const QUrl page(server.baseUrl().toString() + "/conectar?p=" + id);
    EXPECT_EQ(workspace.openedURLs(), QList<QUrl>{page});
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::waiting);
    EXPECT_TRUE(defaults.data("pendingPairing"));
    // Each notice comes while the old value is still in place.
    ASSERT_FALSE(phaseAtEachNotice.isEmpty());
    EXPECT_EQ(phaseAtEachNotice.first(), ConnectPhase::idle);

    // Polls are two seconds apart and the first comes after a full wait: none at 1.5 s, one at 2
    // s, still one at 3.5 s, two at 4 s. Plain advance() is used where no poll is due, and
    // passUntilAsleep() where one goes out and the next wait has to begin before time moves on.
    scheduler.advance(1.5);
    EXPECT_EQ(pollsOf(server, id), 0);
    passUntilAsleep(0.5);
    EXPECT_EQ(pollsOf(server, id), 1);
    scheduler.advance(1.5);
    EXPECT_EQ(pollsOf(server, id), 1);
    passUntilAsleep(0.5);
    EXPECT_EQ(pollsOf(server, id), 2);
    EXPECT_EQ(auth.state(), State::signedOut());

    const QDateTime approvedAt = clock.now();
    // A POST to the page's own address does what pressing its button does. The approval goes to
    // the server alone, so the store learns of it at its next poll.
    const HttpResult approval = QCoro::waitFor(http.send(HttpRequest{.method = "POST", .url = page}));
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(approval));
    EXPECT_EQ(std::get<HttpResponse>(approval).status, 200);
    scheduler.advance(2);
    // The phase can change before the account is known, so the wait is for the connection count,
    // which moves once the sign-in is complete.
    ASSERT_TRUE(until([&] { return connections > 0; }));
    EXPECT_EQ(auth.state(), State::signedIn("ana@example.com"));
    const QString token = userToken();
    EXPECT_TRUE(accounts.knowsUserToken(token));
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::idle);
    EXPECT_FALSE(defaults.data("pendingPairing"));
    ASSERT_TRUE(auth.sessionExpiresAt());
    // The session runs thirty days from the approval. The difference is taken without its sign, so
    // a second either way is accepted.
    EXPECT_LE(std::abs(auth.sessionExpiresAt()->secsTo(approvedAt.addDays(30))), 1);
    EXPECT_EQ(defaults.date("macSessionExpiresAt"), auth.sessionExpiresAt());
    EXPECT_EQ(scheduler.activeCount(), 0) << "the polling ended and no account retry runs";

    // Signing out has to undo both sides: the server forgets the token, and the stored expiry goes
    // with the local session.
    QCoro::waitFor(auth.signOut());
    EXPECT_EQ(auth.state(), State::signedOut());
    EXPECT_FALSE(accounts.knowsUserToken(token)) << "the server was told";
    EXPECT_FALSE(defaults.date("macSessionExpiresAt"));
    EXPECT_EQ(signOuts, 1);
}

TEST_F(AuthStoreFixture, EachPollAnswerEndsThePairingItsOwnWay)
{
    struct Row {
        const char* name;
        json answer;
        ConnectPhase phase;
        std::optional<QString> email; // signed in with it afterwards; none for signed out
        QString logLine;
        bool keychainRefuses = false;
    };
    // The token is a real one for the server, because after a scripted "connected" the account is
    // still fetched with it, and the e-mail comes from that reply.
    const QString token = accounts.issueUserToken();
    const std::vector<Row> rows = {
        {"connected", {{"status", "connected"}, {"token", token.toStdString()}, {"expiresAt", "2026-04-01T09:00:00.250Z"}},
         ConnectPhase::idle, "ana@example.com", ""},
        {"connected without a token", {{"status", "connected"}}, ConnectPhase::failed, std::nullopt,
         "[auth] failed: conectado sin token\n"},
        // The Keychain holds it in memory for the run: signed in, with a word about the restart.
        {"keychain refuses the token", {{"status", "connected"}, {"token", token.toStdString()}}, ConnectPhase::idle,
         "ana@example.com",
         "[auth] no se pudo guardar la sesión en el llavero; tras reiniciar habrá que conectar de nuevo\n", true},
        {"cancelled on the web", {{"status", "cancelled"}}, ConnectPhase::idle, std::nullopt, ""},
        {"expired", {{"status", "expired"}}, ConnectPhase::expired, std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The token of an earlier row would make the new launch start signed in. The connection
        // count is not reset between rows, so each row compares it with its own starting value.
        keychain.remove(Keychain::Key::userToken);
        AuthStore& auth = launch();
        const int connectedBefore = connections;
        QCoro::waitFor(auth.connect());
        const QString id = accounts.pairingIds().last();
        server.script(pollEndpoint(id), answering(200, row.answer));
        // Writes begin to fail only after connect() has finished. The device token and the pairing
        // are then already in place, and the user token is what meets the refusal.
        secrets.failWrites(row.keychainRefuses ? std::optional(platform::SecretStore::Status::failed) : std::nullopt);

        testing::internal::CaptureStderr();
        scheduler.advance(2);
        const bool settled = until([&] {
            // Leaving the waiting phase is enough for rows that end signed out. Rows with an
            // e-mail also wait for the new connection, or the state could be read before the
            // account arrives.
            return auth.connectPhase() != ConnectPhase::waiting && (!row.email || connections > connectedBefore);
        });
        // The capture is ended before the assertion on settled, so a row that times out does not
        // leave the stream captured for the next test.
        EXPECT_EQ(authLines(testing::internal::GetCapturedStderr()), row.logLine);
        ASSERT_TRUE(settled);
        secrets.failWrites(std::nullopt);

        EXPECT_EQ(auth.connectPhase(), row.phase);
        EXPECT_EQ(auth.state(), row.email ? State::signedIn(row.email) : State::signedOut());
        EXPECT_EQ(connections - connectedBefore, row.email ? 1 : 0);
        // The store beneath the keychain is examined apart from the keychain itself. In the
        // refused row it holds nothing, while userToken() still returns the token.
        EXPECT_EQ(secrets.item("user_token").has_value(), row.email && !row.keychainRefuses);
        EXPECT_EQ(userToken(), row.email ? token : QString());
        EXPECT_FALSE(defaults.data("pendingPairing"));
        EXPECT_EQ(scheduler.activeCount(), 0);
    }
}

TEST_F(AuthStoreFixture, PollingStopsFiveSecondsAfterTheExpiry)
{
    accounts.setPairingSeconds(10);
    AuthStore& auth = launch();
    QCoro::waitFor(auth.connect());
    const QString id = accounts.pairingIds().first();
    // The server goes on answering "pending" after the expiry, so the end must come from the
    // store's own deadline: 10 s plus 5 s.
    server.script(pollEndpoint(id), answering(200, {{"status", "pending"}}));

    // Passes start at 0, 2, …, 14 (before expiry + 5 s); the last one still polls at 16.
    for (int pass = 1; pass <= 7; ++pass)
        passUntilAsleep(2);
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::waiting);
    scheduler.advance(2);
    ASSERT_TRUE(until([&] { return auth.connectPhase() != ConnectPhase::waiting; }));
    EXPECT_EQ(pollsOf(server, id), 8);
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::expired);
    EXPECT_FALSE(defaults.data("pendingPairing"));
    EXPECT_EQ(scheduler.activeCount(), 0);
}

TEST_F(AuthStoreFixture, ConnectFailuresAndTheOneSecondRegistration)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        int registrations;
        int pairingRequests;
        ConnectPhase phase;
        QString logLine;
    };
    // A 401 to the pairing request leads to one new registration and one more try, hence 1 and 2.
    // When both tries are refused there is no third, and when the registration itself fails no
    // pairing is requested.
    const std::vector<Row> rows = {
        {"device token the server forgot", [&] { keychain.set("forgotten-token", Keychain::Key::deviceToken); },
         1, 2, ConnectPhase::waiting, ""},
        {"refused twice",
         [&] {
             keychain.set("forgotten-token", Keychain::Key::deviceToken);
             server.script("devices/pairings", answering(401, {{"error", "No autorizado"}}, 2));
         },
         1, 2, ConnectPhase::failed, "[auth] failed: No autorizado\n"},
        {"registration fails", [&] { server.script("devices/register", answering(500, json::object(), 1)); }, 1, 0,
         ConnectPhase::failed, "[auth] failed: No se pudo conectar: no se pudo registrar esta Mac\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the next launch would find the device token of the row before, or take up
        // its pending pairing. The requests are cleared too, so the counts belong to one row.
        keychain.remove(Keychain::Key::deviceToken);
        defaults.remove("pendingPairing");
        server.clearRequests();
        row.arrange();
        AuthStore& auth = launch();

        testing::internal::CaptureStderr();
        QCoro::waitFor(auth.connect());
        EXPECT_EQ(authLines(testing::internal::GetCapturedStderr()), row.logLine);
        EXPECT_EQ(requestsTo("devices/register"), row.registrations);
        EXPECT_EQ(requestsTo("devices/pairings"), row.pairingRequests);
        EXPECT_EQ(auth.connectPhase(), row.phase);
        EXPECT_EQ(workspace.openedURLs().size(), row.phase == ConnectPhase::waiting ? 1 : 0);
        if (row.phase == ConnectPhase::waiting) {
            // The forgotten token has to be replaced in the keychain as well, or the next launch
            // would present it again.
            EXPECT_TRUE(accounts.knowsDeviceToken(deviceToken()));
        }
        workspace = {};
    }
}

// A keyring that cannot keep a device token registers none: not at launch, not at "Conectar",
// not at the next launch. A locked one is asked to unlock through the desktop's prompt first,
// and the one line on standard error names the keyring and what to do instead of the network.
TEST_F(AuthStoreFixture, AKeyringThatCannotKeepTheDeviceTokenRegistersNoDevice)
{
    using Collection = platform::sim::FakeSecretStore::Collection;
    using Status = platform::SecretStore::Status;
    struct Row {
        const char* name;
        Collection collection;
        std::optional<Status> storeFailure;
        bool promptUnlocks;
        int unlockRequests;
        QString logLine;
    };
    // The unlock prompt is asked for only when the collection is locked. A missing collection or
    // an absent service fails with no prompt, since there is nothing to unlock.
    const std::vector<Row> rows = {
        {"locked, prompt dismissed", Collection::locked, std::nullopt, false, 1,
         "[auth] failed: No se pudo conectar: el llavero está bloqueado; desbloquéalo\n"},
        {"no default collection yet", Collection::missing, std::nullopt, false, 0,
         "[auth] failed: No se pudo conectar: el llavero no tiene colección predeterminada; crea el llavero de "
         "inicio de sesión\n"},
        {"no keyring service", Collection::unlocked, Status::failed, false, 0,
         "[auth] failed: No se pudo conectar: no hay llavero disponible; inicia un servicio Secret Service\n"},
        {"locked, unlocked at the prompt", Collection::locked, std::nullopt, true, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The store is put back in working order first, so that the token of the row before can be
        // removed. The row's own condition is applied after that and before the launch.
        secrets.setDefaultCollection(Collection::unlocked);
        secrets.failReads(std::nullopt);
        secrets.failWrites(std::nullopt);
        secrets.remove("device_token");
        server.clearRequests();
        tallomar::Keychain launchKeychain(secrets, clock); // a new process reads the store afresh
        secrets.setDefaultCollection(row.collection);
        secrets.failReads(row.storeFailure);
        secrets.failWrites(row.storeFailure);
        secrets.answerUnlockPrompt(row.promptUnlocks);
        const int unlocksBefore = secrets.unlockCount();
        // A row with no expected log line is one that succeeds, and the later counts follow from
        // this.
        const bool pairs = row.logLine.isEmpty();

        AuthStore& auth = launchOver(launchKeychain);
        QCoro::waitFor(auth.bootstrap());
        // This holds even for the row that pairs later: its collection is still locked here, and
        // bootstrap() does not ask to unlock it.
        EXPECT_EQ(requestsTo("devices/register"), 0) << "nobody asked for the prompt at launch";
        testing::internal::CaptureStderr();
        QCoro::waitFor(auth.connect());
        EXPECT_EQ(authLines(testing::internal::GetCapturedStderr()).toStdString(), row.logLine.toStdString());
        EXPECT_EQ(secrets.unlockCount() - unlocksBefore, row.unlockRequests);
        EXPECT_EQ(requestsTo("devices/register"), pairs ? 1 : 0);
        EXPECT_EQ(requestsTo("devices/pairings"), pairs ? 1 : 0);
        EXPECT_EQ(auth.connectPhase(), pairs ? ConnectPhase::waiting : ConnectPhase::failed);
        EXPECT_EQ(secrets.item("device_token").has_value(), pairs);

        // The next launch finds the token that was kept, or still registers nothing.
        tallomar::Keychain nextKeychain(secrets, clock);
        QCoro::waitFor(launchOver(nextKeychain).bootstrap());
        // The count covers both launches of the row. A pairing row stays at 1 because the second
        // launch reads the kept token, and the others stay at 0.
        EXPECT_EQ(requestsTo("devices/register"), pairs ? 1 : 0);
        // Both keychains are local to this pass of the loop, so the store launched over them is
        // retired before they go out of scope.
        retire();
        workspace = {};
    }
}

TEST_F(AuthStoreFixture, ThePairingAnswerGivesThePageAndTheExpiry)
{
    // With a device token already stored, connect() goes straight to the pairing request. The
    // scripted reply answers it, so the server need not know this token.
    ASSERT_TRUE(QCoro::waitFor(keychain.set("device-token", Keychain::Key::deviceToken)));
    // Taken once for all rows, since nothing in this test moves the clock.
    const QDateTime answeredAt = clock.now();
    struct Row {
        QString id;
        QString expiresAt;
        QUrl page;
        QDateTime expiry;
    };
    // Fractions of a second in the expiry are kept. The id is encoded before it joins the address,
    // otherwise the "&" in "a b&c" would end the parameter after "a b". An expiry that cannot be
    // read, such as "soon", becomes ten minutes from the answer.
    const std::vector<Row> rows = {
        {"abc", "2026-03-02T09:10:00.250Z", QUrl("https://panel.example.com/app/conectar?p=abc"),
         QDateTime(QDate(2026, 3, 2), QTime(9, 10, 0, 250), Qt::UTC)},
        {"a b&c", "2026-03-02T09:10:00Z", QUrl("https://panel.example.com/app/conectar?p=a%20b%26c"),
         QDateTime(QDate(2026, 3, 2), QTime(9, 10), Qt::UTC)},
        {"x", "soon", QUrl("https://panel.example.com/app/conectar?p=x"), answeredAt.addSecs(600)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        server.script("devices/pairings",
                      answering(200, {{"pairingId", row.id.toStdString()}, {"expiresAt", row.expiresAt.toStdString()}}, 1));
        AuthStore& auth = launch();
        workspace = {};
        QCoro::waitFor(auth.connect());
        ASSERT_TRUE(auth.pendingPairing());
        EXPECT_EQ(auth.pendingPairing()->url, row.page);
        EXPECT_EQ(workspace.openedURLs(), QList<QUrl>{row.page});
        EXPECT_EQ(auth.pendingPairing()->expiresAt, row.expiry);
    }
}

TEST_F(AuthStoreFixture, ASecondConnectWhileOpeningStartsNoSecondPairing)
{
    AuthStore& auth = launch();
    // The machine is registered beforehand, so the pairing request is the only one left for
    // connect() to wait on.
    QCoro::waitFor(auth.bootstrap());
    server.script("devices/pairings", standin::Script{.hold = true, .times = 1});
    auto first = auth.connect();
    // The second connect() must not start until the first request has reached the server, or the
    // two calls would not overlap.
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::opening);
    // This is awaited while the reply is still held, so it can finish only if the second call
    // returns without waiting for the first.
    QCoro::waitFor(auth.connect());
    server.release();
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(requestsTo("devices/pairings"), 1);
    EXPECT_EQ(workspace.openedURLs().size(), 1);
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::waiting);
}

TEST_F(AuthStoreFixture, ASignOutLeavesThePairingWhileCancellingForgetsItEverywhere)
{
    AuthStore& auth = launch();
    QCoro::waitFor(auth.connect());
    const QString id = accounts.pairingIds().first();
    QCoro::waitFor(auth.signOut());
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::waiting);
    passUntilAsleep(2);
    EXPECT_EQ(pollsOf(server, id), 1) << "the polling goes on";

    QCoro::waitFor(auth.cancelConnect());
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::idle);
    EXPECT_FALSE(defaults.data("pendingPairing"));
    EXPECT_EQ(accounts.pairingStatus(id), "cancelled");
    // Four seconds is two polling intervals, so a task that had survived the cancellation would
    // have raised the count.
    scheduler.advance(4);
    EXPECT_EQ(pollsOf(server, id), 1);

    auth.reopenBrowser();
    // The one address counted is the page that connect() opened at the start.
    EXPECT_EQ(workspace.openedURLs().size(), 1) << "nothing is pending to reopen";
}

TEST_F(AuthStoreFixture, APendingPairingSurvivesARestartWithItsPageRebuilt)
{
    QCoro::waitFor(launch().connect());
    const QString id = accounts.pairingIds().first();
    // The first process ends here. What it stored in the defaults and the keychain is what the
    // second launch finds.
    store.reset();

    // An edited defaults file must not make the application open another kind of address.
    auto stored = PendingPairing::decoded(defaults.data("pendingPairing").value());
    ASSERT_TRUE(stored);
    stored->url = QUrl("file:///etc/passwd");
    ASSERT_TRUE(defaults.set("pendingPairing", stored->encoded()));
    // The panel address changes as well, so the expected page can only come from the stored id
    // joined to the present address, not from the stored page.
    ASSERT_TRUE(defaults.set("panelBaseURL", QString("https://otro.example.com")));

    AuthStore& auth = launch();
    // The pairing is taken back as the store is made, so the waiting phase shows before
    // bootstrap() has run.
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::waiting);
    workspace = {};
    auth.reopenBrowser();
    EXPECT_EQ(workspace.openedURLs(), QList<QUrl>{QUrl("https://otro.example.com/conectar?p=" + id)});

    // The polling of the restored pairing starts here; the approval is then noticed at the first
    // poll, two seconds later.
    QCoro::waitFor(auth.bootstrap());
    ASSERT_TRUE(accounts.approvePairing(id));
    scheduler.advance(2);
    ASSERT_TRUE(until([&] { return connections > 0; }));
    EXPECT_EQ(auth.state(), State::signedIn("ana@example.com"));

    // Past its expiry a stored pairing is not taken back.
    ASSERT_TRUE(defaults.set("pendingPairing", stored->encoded()));
    clock.advance(601);
    EXPECT_EQ(launch().connectPhase(), ConnectPhase::idle);
}

// At a first launch the user may connect before bootstrap() has registered the machine.
TEST_F(AuthStoreFixture, ALaunchAndAQuickConnectShareOneRegistration)
{
    server.script("devices/register", standin::Script{.hold = true, .times = 1});
    AuthStore& auth = launch();
    auto starting = auth.bootstrap();
    // Only once the registration is held at the server is it certain that connect() arrives in the
    // middle of it.
    ASSERT_TRUE(until([&] { return server.heldCount("devices/register") == 1; }));
    auto connecting = auth.connect();
    // The reply is released before either task is awaited, because both depend on it: bootstrap()
    // to finish, and connect() to have a device token for its pairing request.
    server.release("devices/register");
    QCoro::waitFor(std::move(starting));
    QCoro::waitFor(std::move(connecting));

    EXPECT_EQ(requestsTo("devices/register"), 1);
    ASSERT_EQ(accounts.pairingIds().size(), 1);
    const QString id = accounts.pairingIds().first();
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::waiting);
    ASSERT_TRUE(accounts.approvePairing(id));
    scheduler.advance(2);
    ASSERT_TRUE(until([&] { return connections > 0; }));
    EXPECT_EQ(auth.state(), State::signedIn("ana@example.com"));
}

TEST_F(AuthStoreFixture, ResumingThePairingAlreadyPolledKeepsItWaiting)
{
    // The record this launch leaves in the defaults is what both calls to bootstrap() below
    // resume.
    QCoro::waitFor(launch().connect());
    const QString id = accounts.pairingIds().first();
    AuthStore& auth = launch();
    QCoro::waitFor(auth.bootstrap());
    // The second resume cancels the first task, whose tail must leave the pairing alone.
    QCoro::waitFor(auth.bootstrap());
    // One polling interval passes. If both resumed tasks were still alive, the count below would
    // be 2.
    passUntilAsleep(2);
    EXPECT_EQ(auth.connectPhase(), ConnectPhase::waiting);
    EXPECT_TRUE(defaults.data("pendingPairing"));
    EXPECT_EQ(pollsOf(server, id), 1) << "one task polls";
}
