// One engine tick on the simulated desktop: an eligible second in a running session whose
// next ping is far off, so the tick talks to nobody. Fake time stays inside one hour, so no
// hourly report is made either; the profile's save every 30 seconds is part of the cost.
#include "platform/Defaults.h"
#include "platform/sim/FakeDisplayPower.h"
#include "platform/sim/FakeEnvironment.h"
#include "platform/sim/FakeInputIdle.h"
#include "platform/sim/FakePowerEvents.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/FakeSessionState.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/RecordingAnalyticsClient.h"
#include "platform/sim/RecordingErrorReporter.h"
#include "tallomar/engine/ActivityMonitor.h"
#include "tallomar/engine/ActivityProfile.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/engine/EarningsStore.h"
#include "tallomar/engine/EventTracker.h"
#include "tallomar/shell/Config.h"
#include "tallomar/shell/DeviceInfo.h"
#include "tallomar/shell/HttpClient.h"
#include "tallomar/shell/Keychain.h"
#include "tallomar/shell/Telemetry.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace tallomar;

struct Desktop {
    QTemporaryDir root;
    platform::Defaults defaults{root.filePath("defaults.json")};
    platform::sim::FakeEnvironment environment;
    Config config{defaults, environment, "1.0.0"};
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeInputIdle input;
    platform::sim::FakeSessionState session;
    platform::sim::FakeDisplayPower display;
    platform::sim::FakePowerEvents power;
    platform::sim::FakeSecretStore secrets;
    Keychain keychain{secrets};
    HttpClient http;
    standin::Server server;
    standin::SessionBackend& sessions = server.add<standin::SessionBackend>();
    platform::sim::RecordingAnalyticsClient analytics;
    platform::sim::RecordingErrorReporter errors;
    QTimeZone zone{"Europe/Madrid"};
    DeviceInfo device;
    std::unique_ptr<Telemetry> telemetry;
    std::unique_ptr<ActivityMonitor> activity;
    std::unique_ptr<ActivityProfile> profile;
    std::unique_ptr<EarningsStore> earnings;
    std::unique_ptr<EventTracker> events;
    std::unique_ptr<AdEngine> engine;

    Desktop()
    {
        environment.set("XDG_DATA_HOME", root.filePath("data"));
        server.listen();
        defaults.set("apiBaseURL", server.baseUrl().toString());
        sessions.addDeviceToken("device-1");
        sessions.setPingSeconds(1'000'000'000);
        keychain.set(QString("device-1"), Keychain::Key::deviceToken);
        device.deviceID = "DEVICE-1";

        telemetry = std::make_unique<Telemetry>(config, analytics, errors, scheduler,
                                                TelemetryKeys{"key", QUrl("https://analytics.example.org"), ""});
        telemetry->start();
        telemetry->setUser(QString("user-1"));
        activity = std::make_unique<ActivityMonitor>(config, input, session, display, power);
        profile = std::make_unique<ActivityProfile>(config, clock, [this] { return zone; });
        earnings = std::make_unique<EarningsStore>(config, keychain, http, clock, [this] { return zone; });
        events = std::make_unique<EventTracker>(config, clock, http, device.deviceID, device.eventPayload());
        profile->trackEvent = [this](EventName name, const nlohmann::json& properties) {
            events->track(name, properties);
        };
        engine = std::make_unique<AdEngine>(*activity, *earnings, *profile,
                                            AdEngine::Services{config, device, clock, scheduler, http, keychain,
                                                               *events, *telemetry, [this] { return zone; }});
        engine->start();
        // The start answer, and the "app_launched" upload, over loopback before any timing.
        const QDeadlineTimer deadline(5000);
        while ((engine->clock().inFlight() || events->isUploading()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    ~Desktop()
    {
        profile->waitForSaves();
        earnings->flush();
        events->waitForIdle();
    }
};

void eligibleTick(benchmark::State& state)
{
    Desktop desktop;
    if (desktop.engine->clock().phase() != SessionClock::Phase::running) {
        state.SkipWithError("no session");
        return;
    }
    const QDateTime inTheHour = desktop.clock.now();
    for (auto _ : state) {
        desktop.clock.setNow(inTheHour);
        desktop.scheduler.advance(1);
        benchmark::DoNotOptimize(desktop.engine->state());
    }
    if (desktop.engine->state().kind() != BarState::Kind::sponsor)
        state.SkipWithError("the tick did not count");
}
BENCHMARK(eligibleTick);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
