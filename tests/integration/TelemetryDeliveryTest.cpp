#include "platform/Defaults.h"
#include "platform/HttpAnalyticsClient.h"
#include "platform/QtScheduler.h"
#include "platform/native/HttpErrorReporter.h"
#include "platform/sim/FakeEnvironment.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/LoopbackReceiver.h"
#include "tallomar/shell/Config.h"
#include "tallomar/shell/Telemetry.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tallomar;
using nlohmann::json;

namespace {

struct DeliveryFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::Defaults defaults{dir.filePath("defaults.json")};
    platform::sim::FakeEnvironment env;
    Config config{defaults, env, "2.3.0"};
    QNetworkAccessManager network;
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    support::LoopbackReceiver receiver;
    TelemetryKeys keys{"k7", receiver.url("/"),
                       QString("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/42").arg(receiver.port())};
    platform::HttpAnalyticsClient analytics{network, clock, scheduler, dir.filePath("analytics.json")};
    platform::native::HttpErrorReporter errors{network, clock, dir.filePath("reports")};

    DeliveryFixture() { defaults.set("apiBaseURL", QString("http://127.0.0.1:8787/v1")); }

    const support::LoopbackReceiver::Request* requestTo(const QByteArray& path) const
    {
        for (const auto& request : receiver.requests)
            if (request.path == path)
                return &request;
        return nullptr;
    }
};

} // namespace

TEST_F(DeliveryFixture, ActiveEventAndHandledTestErrorArriveScrubbedWithTheSuperProperties)
{
    env.set("TALLOMAR_TEST_ERROR", "handled");
    qWarning("[inicio] no se pudo escribir /home/ana/.local/share/tallomar/activity.json");
    Telemetry telemetry(config, analytics, errors, scheduler, keys);
    telemetry.start();
    telemetry.setUser("u1");
    telemetry.appIsActive(clock.now());
    scheduler.advance(platform::HttpAnalyticsClient::flushDelaySeconds);
    ASSERT_TRUE(receiver.waitForRequests(2));

    const auto* batch = requestTo("/batch");
    ASSERT_TRUE(batch);
    const json event = batch->json()["batch"][0];
    EXPECT_EQ(event["event"], "mac_app_active");
    EXPECT_EQ(event["distinct_id"], "u1");
    EXPECT_EQ(event["properties"]["surface"], "mac_app");
    EXPECT_EQ(event["properties"]["environment"], "development");
    EXPECT_EQ(event["properties"]["app_version"], "2.3.0");

    const auto* report = requestTo("/api/42/reports");
    ASSERT_TRUE(report);
    const json error = report->json();
    EXPECT_EQ(error["exceptions"][0]["type"], "app.tallomar.desktop.test");
    EXPECT_EQ(error["exceptions"][0]["code"], 1);
    EXPECT_EQ(error["exceptions"][0]["value"], "Error de prueba (handled)");
    EXPECT_EQ(error["environment"], "development");
    EXPECT_EQ(error["release"], "2.3.0");
    EXPECT_EQ(error["breadcrumbs"].back()["message"],
              "[inicio] no se pudo escribir /home/~/.local/share/tallomar/activity.json");
    EXPECT_EQ(report->body.indexOf("/home/ana"), -1);
}

TEST_F(DeliveryFixture, CrashSwitchEndsTheAppAndTheCrashIsSentAtTheNextStart)
{
    env.set("TALLOMAR_TEST_ERROR", "crash");
    platform::QtScheduler mainLoop;
    EXPECT_DEATH(
        {
            Telemetry telemetry(config, analytics, errors, mainLoop, keys);
            telemetry.start();
            telemetry.setUser("u1");
            [] () noexcept { QCoreApplication::exec(); }();
        },
        "Excepci");

    env.unset("TALLOMAR_TEST_ERROR");
    Telemetry next(config, analytics, errors, scheduler, keys);
    next.start();
    ASSERT_TRUE(receiver.waitForRequests(1));
    const json crash = receiver.requests[0].json();
    EXPECT_EQ(crash["level"], "fatal");
    EXPECT_EQ(crash["user"]["id"], "u1");
    EXPECT_EQ(crash["exceptions"][0]["type"], "std::runtime_error");
    EXPECT_EQ(crash["exceptions"][0]["value"], "Excepción de prueba (crash)");
    EXPECT_EQ(crash["exceptions"][0]["mechanism"], "uncaught exception");
}
