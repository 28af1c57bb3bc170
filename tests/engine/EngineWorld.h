/*
 * Builds an AdEngine with its real collaborators over simulated devices and a local server, and
 * gives tests the means to move it second by second. Time moves only through the scheduler, while
 * replies need the Qt event loop, so a step is a tick followed by settle(). The server, both
 * tokens and the base URL are in place before the engine is built. Results are read back from two
 * places: the event log on disk and the hourly counts of the profile.
 */
#pragma once

#include "platform/sim/FakeDisplayPower.h"
#include "platform/sim/FakeInputIdle.h"
#include "platform/sim/FakePowerEvents.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/FakeSessionState.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/RecordingAnalyticsClient.h"
#include "platform/sim/RecordingErrorReporter.h"
#include "support/TestConfig.h"
#include "tallomar/core/DeviceInfo.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/core/Telemetry.h"
#include "tallomar/engine/ActivityMonitor.h"
#include "tallomar/engine/ActivityProfile.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/engine/EarningsStore.h"
#include "tallomar/engine/EventTracker.h"
#include "tools/standin/AccountBackend.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

// The engine as the composition root builds it, every collaborator real, on the simulated
// desktop, with fake time and the stand-in server on loopback. Replies arrive on the real
// event loop; second() moves fake time by one tick and waits for the request it started.
struct EngineWorld {
    static constexpr const char* deviceToken = "device-1";

    testing_support::TestConfig settings;
    platform::sim::ManualClock clock;
    // Works on the clock above and so has to be declared after it.
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeInputIdle input;
    platform::sim::FakeSessionState session;
    platform::sim::FakeDisplayPower display;
    platform::sim::FakePowerEvents power;
    platform::sim::FakeSecretStore secrets;
    tallomar::Keychain keychain{secrets, clock};
    tallomar::HttpClient http;
    standin::Server server;
    standin::SessionBackend& sessions = server.add<standin::SessionBackend>();
    // The account server asks for the time on each call, so its days follow the fake clock rather
    // than the machine's.
    standin::AccountBackend& accounts = server.add<standin::AccountBackend>([this] { return clock.now(); });
    standin::EventsBackend& uploads = server.add<standin::EventsBackend>();
    platform::sim::RecordingAnalyticsClient analytics;
    platform::sim::RecordingErrorReporter errors;
    QTimeZone zone{"Europe/Madrid"};
    tallomar::DeviceInfo device;

    // Listed in the order they are built. Members are destroyed in reverse, so the engine goes
    // first, while the collaborators it refers to still exist.
    std::unique_ptr<tallomar::Telemetry> telemetry;
    std::unique_ptr<tallomar::ActivityMonitor> activity;
    std::unique_ptr<tallomar::ActivityProfile> profile;
    std::unique_ptr<tallomar::EarningsStore> earnings;
    std::unique_ptr<tallomar::EventTracker> events;
    std::unique_ptr<tallomar::AdEngine> engine;

    // The engine asks for both flags through callbacks, so a test can change them while it runs.
    bool signedIn = true;
    bool onboarding = false;

    // The default start, 09:00 UTC, is 10:00 in Madrid on that day, well away from midnight in
    // either zone.
    explicit EngineWorld(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), bool fast = false)
        : clock(start)
    {
        if (fast)
            settings.environment.set("TALLOMAR_FAST", "1");
        EXPECT_TRUE(server.listen());
        // Comes after listen(), so the address is that of a server already listening, and before
        // the services that get this config are built.
        EXPECT_TRUE(settings.defaults.set("apiBaseURL", server.baseUrl().toString()));
        sessions.addDeviceToken(deviceToken);
        sessions.setPingSeconds(5);
        EXPECT_TRUE(QCoro::waitFor(keychain.set(QString(deviceToken), tallomar::Keychain::Key::deviceToken)));
        EXPECT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), tallomar::Keychain::Key::userToken)));

        // To be filled in before the event tracker and the engine are built, as both are given the
        // device's data below.
        device.deviceID = "DEVICE-1";
        device.modelIdentifier = "MacBookPro18,3";
        device.appVersion = "1.0.0";

        telemetry = std::make_unique<tallomar::Telemetry>(
            settings.config, analytics, errors, scheduler,
            tallomar::TelemetryKeys{"project-key", QUrl("https://analytics.example.org"), ""});
        telemetry->start();
        telemetry->setUser(QString(standin::AccountBackend::defaultUserId));
        activity = std::make_unique<tallomar::ActivityMonitor>(settings.config, input, session, display, power);
        profile = std::make_unique<tallomar::ActivityProfile>(settings.config, clock, [this] { return zone; });
        earnings = std::make_unique<tallomar::EarningsStore>(settings.config, keychain, http, clock,
                                                             [this] { return zone; });
        events = std::make_unique<tallomar::EventTracker>(settings.config, clock, http, device.deviceID,
                                                          device.eventPayload());
        // Set only now because the callback goes through events, which did not exist when the
        // profile was built.
        profile->trackEvent = [this](tallomar::EventName name, const nlohmann::json& properties) {
            events->track(name, properties);
        };
        engine = std::make_unique<tallomar::AdEngine>(
            *activity, *earnings, *profile,
            tallomar::AdEngine::Services{settings.config, device, clock, scheduler, http, keychain, *events,
                                         *telemetry, [this] { return zone; }});
        engine->isSignedIn = [this] { return signedIn; };
        engine->needsOnboarding = [this] { return onboarding; };
    }

    ~EngineWorld()
    {
        // Leave no save or write running on a folder that is about to go.
        profile->waitForSaves();
        earnings->flush();
        events->waitForIdle();
    }

    tallomar::SessionClock& sessionClock() { return engine->clock(); }

    // Until the start or ping in flight, if any, is answered and applied.
    void settle()
    {
        // Runs the event loop for up to five real seconds, and returns at once when nothing is in
        // flight. A timeout marks the test as failed but does not end it.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !sessionClock().inFlight(); }, 5000));
    }
    // One tick of the engine's timer.
    void second()
    {
        scheduler.advance(1);
        settle();
    }
    void seconds(int count)
    {
        // Ticks one at a time so that the answer to one second is applied before the next is
        // counted.
        for (int i = 0; i < count; ++i)
            second();
    }
    // Started, with a session and an ad, and one second counted since the start answer.
    void startRunning()
    {
        engine->start();
        settle();
        second();
    }

    // The usage events recorded so far, oldest first, as the log holds them.
    std::vector<nlohmann::json> recorded()
    {
        // Lets pending writes reach the log first; without this the newest events could be missing
        // from what is read.
        events->waitForIdle();
        std::vector<nlohmann::json> records;
        QFile file(settings.supportFile(tallomar::EventTracker::logFileName()));
        // A log that cannot be opened, for instance because no event was written yet, counts as no
        // events.
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Splitting after the final line break leaves an empty last piece, which would not
            // parse.
            if (!line.isEmpty())
                records.push_back(nlohmann::json::parse(line.toStdString()));
        }
        return records;
    }
    // The mark is the size of an earlier recorded() result. With 5 records and a mark of 3 the
    // last 2 come back; a mark beyond the end is cut to the size and gives an empty list.
    std::vector<nlohmann::json> recordedSince(std::size_t mark)
    {
        auto all = recorded();
        return std::vector<nlohmann::json>(all.begin() + qMin<std::ptrdiff_t>(mark, all.size()), all.end());
    }
    static std::vector<std::string> namesOf(const std::vector<nlohmann::json>& records)
    {
        std::vector<std::string> names;
        for (const auto& record : records)
            names.push_back(record.at("event").get<std::string>());
        return names;
    }

    // Adds up all the hours, as a run that passes a full hour has its seconds spread over more
    // than one entry.
    qint64 profileEligibleSeconds() const
    {
        qint64 total = 0;
        for (const auto& [hour, stats] : profile->hours())
            total += stats.eligibleSeconds;
        return total;
    }
    qint64 profileImpressions() const
    {
        qint64 total = 0;
        for (const auto& [hour, stats] : profile->hours())
            total += stats.impressions;
        return total;
    }
};
