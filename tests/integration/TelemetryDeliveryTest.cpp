/*
 * Sends analytics and error reports over real HTTP to a server in the test process, then reads
 * back what arrived. The fixture joins both clients to that server; each test drives them through
 * Telemetry, either by advancing a manual scheduler or by letting a child process crash and
 * starting again.
 */
#include "platform/Defaults.h"
#include "platform/HttpAnalyticsClient.h"
#include "platform/QtScheduler.h"
#include "platform/native/HttpErrorReporter.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/TestConfig.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/Telemetry.h"
#include "tools/standin/Server.h"
#include "tools/standin/TelemetryBackend.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>

using namespace tallomar;
using nlohmann::json;

namespace {

// Members are built in the order written and lean on it: scheduler takes clock, and keys reads the
// server's port after the initializer of listening has called listen.
struct DeliveryFixture : ::testing::Test, testing_support::TestConfig {
    QNetworkAccessManager network;
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    standin::Server server{""};
    standin::TelemetryBackend& backend = server.add<standin::TelemetryBackend>("k7", "0123456789abcdef0123456789abcdef");
    bool listening = server.listen();
    TelemetryKeys keys{"k7", QUrl(server.origin().toString() + "/"),
                       QString("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/42").arg(server.port())};
    platform::HttpAnalyticsClient analytics{network, clock, scheduler, root.filePath("analytics.json")};
    platform::native::HttpErrorReporter errors{network, clock, root.filePath("reports")};

    DeliveryFixture() : TestConfig("2.3.0") { defaults.set("apiBaseURL", QString("http://127.0.0.1:8787/v1")); }

    void SetUp() override { ASSERT_TRUE(listening); }
    // Counts requests of every kind, so 2 stands for the event and the error together. The wait
    // runs the event loop, which the network needs to make progress.
    bool arrived(qsizetype count)
    {
        return QTest::qWaitFor([&] { return server.requests().size() >= count; }, 5000);
    }
};

} // namespace

TEST_F(DeliveryFixture, ActiveEventAndHandledTestErrorArriveScrubbedWithTheSuperProperties)
{
    environment.set("TALLOMAR_TEST_ERROR", "handled");
    // Logged before Telemetry is made, yet expected as the report's last breadcrumb, with the
    // user's folder name replaced by ~.
    qWarning("[inicio] no se pudo escribir /home/ana/.local/share/tallomar/activity.json");
    Telemetry telemetry(config, analytics, errors, scheduler, keys);
    telemetry.start();
    telemetry.setUser("u1");
    telemetry.appIsActive(clock.now());
    // The manual scheduler does not move by itself, so the flush delay has to be advanced by hand.
    scheduler.advance(platform::HttpAnalyticsClient::flushDelaySeconds);
    ASSERT_TRUE(arrived(2));

    ASSERT_FALSE(backend.events().empty());
    const json event = backend.events()[0];
    EXPECT_EQ(event["event"], "mac_app_active");
    EXPECT_EQ(event["distinct_id"], "u1");
    EXPECT_EQ(event["properties"]["surface"], "mac_app");
    EXPECT_EQ(event["properties"]["environment"], "development");
    EXPECT_EQ(event["properties"]["app_version"], "2.3.0");

    const auto report = server.requestsTo("api/42/reports");
    ASSERT_FALSE(report.isEmpty());
    ASSERT_FALSE(backend.reports().empty());
    const json error = backend.reports()[0];
    EXPECT_EQ(error["exceptions"][0]["type"], "app.tallomar.desktop.test");
    EXPECT_EQ(error["exceptions"][0]["code"], 1);
    EXPECT_EQ(error["exceptions"][0]["value"], "Error de prueba (handled)");
    EXPECT_EQ(error["environment"], "development");
    EXPECT_EQ(error["release"], "2.3.0");
    EXPECT_EQ(error["breadcrumbs"].back()["message"],
              "[inicio] no se pudo escribir /home/~/.local/share/tallomar/activity.json");
    // Searches the raw body, so the name cannot hide in a field the checks above do not read.
    EXPECT_EQ(report[0].body.indexOf("/home/ana"), -1);
}

TEST_F(DeliveryFixture, CrashSwitchEndsTheAppAndTheCrashIsSentAtTheNextStart)
{
    environment.set("TALLOMAR_TEST_ERROR", "crash");
    // The child runs a real event loop, where work left on the manual scheduler would never come
    // due.
    platform::QtScheduler mainLoop;
    // The statement runs in a child process, so only what it leaves on disk reaches the next
    // start. The noexcept lambda turns an exception escaping exec into termination, and the
    // pattern stops before the accented letter.
    EXPECT_DEATH(
        {
            Telemetry telemetry(config, analytics, errors, mainLoop, keys);
            telemetry.start();
            telemetry.setUser("u1");
            [] () noexcept { QCoreApplication::exec(); }();
        },
        "Excepci");

    // Cleared first, or the next start would be told to crash as well, this time in the test's own
    // process.
    environment.unset("TALLOMAR_TEST_ERROR");
    Telemetry next(config, analytics, errors, scheduler, keys);
    next.start();
    ASSERT_TRUE(arrived(1));
    ASSERT_FALSE(backend.reports().empty());
    const json crash = backend.reports()[0];
    EXPECT_EQ(crash["level"], "fatal");
    EXPECT_EQ(crash["user"]["id"], "u1");
    EXPECT_EQ(crash["exceptions"][0]["type"], "std::runtime_error");
    EXPECT_EQ(crash["exceptions"][0]["value"], "Excepción de prueba (crash)");
    EXPECT_EQ(crash["exceptions"][0]["mechanism"], "uncaught exception");
}
