/*
 * Runs the real analytics client against a local HTTP server, with the clock and timers under the
 * test's control. Captured events wait for a flush timer, go out as one batch and land in the
 * backend, where the tests read them back. The distinct id lives in a file that successive clients
 * share, so building another client on the same path plays the part of a restart. Fake time moves
 * only through the scheduler, while network replies need the real Qt event loop, so the tests
 * alternate between the two.
 */
#include "platform/HttpAnalyticsClient.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/StderrLines.h"
#include "tools/standin/Server.h"
#include "tools/standin/TelemetryBackend.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::HttpAnalyticsClient;
using nlohmann::json;

namespace {

// Clients are given the network, clock and scheduler from here, so they must not outlive the
// fixture; the tests hold them in locals. The scheduler is built on the clock and the backend
// belongs to the server, so the order of these members matters.
struct AnalyticsFixture : ::testing::Test {
    QTemporaryDir dir;
    QString identityPath = dir.filePath("state/analytics.json");
    QNetworkAccessManager network;
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    standin::Server server{"/ingest"};
    standin::TelemetryBackend& backend = server.add<standin::TelemetryBackend>("k7", QString());

    void SetUp() override { ASSERT_TRUE(server.listen()); }

    std::unique_ptr<HttpAnalyticsClient> makeClient()
    {
        auto client = std::make_unique<HttpAnalyticsClient>(network, clock, scheduler, identityPath);
        platform::AnalyticsOptions options;
        options.projectKey = "k7";
        // The added slash checks that the endpoint is joined cleanly: the request path must still
        // come out as /ingest/batch, without a double slash.
        options.endpoint = QUrl(server.baseUrl().toString() + "/");
        client->setup(options);
        return client;
    }
    // Waits up to five real seconds without moving the fake clock. The count is the total since
    // the server started, not the number of new requests.
    bool arrived(qsizetype count)
    {
        return QTest::qWaitFor([&] { return server.requests().size() >= count; }, 5000);
    }
    // Lets replies arrive; a flush that waited for one runs as soon as it is due.
    bool received(qsizetype count)
    {
        return QTest::qWaitFor([&] {
            scheduler.runDue();
            return server.requests().size() >= count;
        }, 5000);
    }
};

// lstat looks at the link itself instead of following it. A missing path gives 0, which equals
// none of the file types compared here.
mode_t typeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Whatever the identity's name links to that is not a regular file is left as it is, at the
// start or when a link is planted later; a link to a regular file is written through.
TEST_F(AnalyticsFixture, TheIdentityIsWrittenThroughALinkOnlyToARegularFile)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("state")));
    const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder")));
    const QByteArray link = QFile::encodeName(identityPath);
    struct Case {
        const char* name;
        QString target;
        mode_t targetType;
    };
    const Case cases[] = {{"a link to a FIFO", dir.filePath("fifo"), S_IFIFO},
                          {"a link to a folder", dir.filePath("folder"), S_IFDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), link.constData()), 0);
        std::unique_ptr<HttpAnalyticsClient> client;
        // The client must notice the bad target without opening it for good or replacing it: the
        // name is moved aside, one line says so, and a regular file takes its place.
        const QStringList lines = testsupport::stderrLinesDuring([&] { client = makeClient(); });
        EXPECT_EQ(typeOf(c.target), c.targetType);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains("was unreadable; kept as " + identityPath + ".unreadable-"));
        EXPECT_EQ(typeOf(identityPath), S_IFREG);
        // A second client reads the same id, which shows that the replacement file was really
        // saved.
        EXPECT_EQ(makeClient()->distinctId(), client->distinctId());

        // Swaps the saved file for a link while the client is running. This time the save
        // triggered by identify must fail with one line and leave the link standing, whereas at
        // the start it was moved aside.
        ASSERT_EQ(::unlink(link.constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), link.constData()), 0);
        const QStringList later = testsupport::stderrLinesDuring([&] { client->identify("u1"); });
        EXPECT_EQ(typeOf(c.target), c.targetType);
        EXPECT_EQ(typeOf(identityPath), S_IFLNK);
        ASSERT_EQ(later.size(), 1) << later.join('\n').toStdString();
        EXPECT_TRUE(later[0].contains("could not save " + identityPath));
        ASSERT_EQ(::unlink(link.constData()), 0);
    }

    // kept.json does not exist yet, so the save has to create it at the far end of the link and
    // keep the link.
    const QString file = dir.filePath("kept.json");
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), link.constData()), 0);
    makeClient()->identify("u2");
    EXPECT_EQ(typeOf(identityPath), S_IFLNK);
    EXPECT_TRUE(contentsOf(file).contains("\"u2\""));
}

TEST_F(AnalyticsFixture, IdentitySurvivesARestartAndResetStartsAnew)
{
    QString anonymous;
    {
        auto client = makeClient();
        anonymous = client->distinctId();
        EXPECT_FALSE(anonymous.isEmpty());
    }
    auto client = makeClient();
    EXPECT_EQ(client->distinctId(), anonymous);
    client->identify("u1");
    // The first client is still alive here, so identify must have written the id to disk already
    // and not left it for the destructor.
    EXPECT_EQ(makeClient()->distinctId(), "u1");
    client->reset();
    EXPECT_NE(client->distinctId(), "u1");
    EXPECT_NE(client->distinctId(), anonymous);
    EXPECT_EQ(makeClient()->distinctId(), client->distinctId());
}

TEST_F(AnalyticsFixture, EventsGoInOneBatchWithTheSuperPropertiesAndTheKeyInAHeader)
{
    auto client = makeClient();
    client->registerSuperProperties({{"surface", "mac_app"}, {"environment", "development"}});
    // Captured before identify, so this event must keep person_profile false even though it is
    // sent after the user is known.
    client->capture("first");
    client->identify("u1");
    client->capture("mac_app_active");
    scheduler.advance(HttpAnalyticsClient::flushDelaySeconds);
    ASSERT_TRUE(arrived(1));

    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/ingest/batch");
    EXPECT_EQ(request.header("x-project-key"), "k7");
    ASSERT_EQ(backend.batches().size(), 1u);
    const json body = backend.batches()[0];
    EXPECT_EQ(body["geolocate"], false);
    ASSERT_EQ(body["batch"].size(), 2u);
    const json& anonymous = body["batch"][0];
    const json& active = body["batch"][1];
    EXPECT_EQ(anonymous["event"], "first");
    EXPECT_EQ(anonymous["person_profile"], false);
    EXPECT_EQ(active["event"], "mac_app_active");
    EXPECT_EQ(active["distinct_id"], "u1");
    EXPECT_EQ(active["person_profile"], true);
    // The stamp is the time of capture; by now the clock has moved on by flushDelaySeconds.
    EXPECT_EQ(active["timestamp"], "2026-03-02T09:00:00.000Z");
    EXPECT_EQ(active["properties"]["surface"], "mac_app");
    EXPECT_EQ(active["properties"]["environment"], "development");

    client->reset();
    client->capture("after_reset");
    scheduler.advance(HttpAnalyticsClient::flushDelaySeconds);
    // The client may not have handled the first reply yet, in which case the flush waits for it.
    // Plain arrived would never run that postponed flush, since it leaves the scheduler alone.
    ASSERT_TRUE(received(2));
    ASSERT_EQ(backend.batches().size(), 2u);
    const json after = backend.batches()[1]["batch"][0];
    EXPECT_FALSE(after["properties"].contains("surface"));
}

TEST_F(AnalyticsFixture, AFailedUploadIsSentAgainLater)
{
    auto client = makeClient();
    server.script("batch", {.status = 503});
    client->capture("mac_app_active");
    scheduler.advance(HttpAnalyticsClient::flushDelaySeconds);
    ASSERT_TRUE(arrived(1));
    // The 503 reply has to reach the client before time moves on. If the clock were advanced
    // first, the retry would be timed from the later moment and would not come due below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.activeCount() == 1; })) << "a retry is planned";

    server.clearScript("batch");
    // Captured while the retry is pending, so it must join the same batch, behind the event that
    // failed.
    client->capture("later");
    scheduler.advance(HttpAnalyticsClient::retryDelaySeconds);
    ASSERT_TRUE(arrived(2));
    ASSERT_EQ(backend.batches().size(), 1u) << "the refused batch was not taken";
    const json batch = backend.batches()[0]["batch"];
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0]["event"], "mac_app_active");
    EXPECT_EQ(batch[1]["event"], "later");
}
