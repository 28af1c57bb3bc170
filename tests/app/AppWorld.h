#pragma once

#include "platform/sim/FakeUpdateController.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/RecordingAnalyticsClient.h"
#include "platform/sim/RecordingErrorReporter.h"
#include "platform/sim/SimDesktop.h"
#include "support/TestConfig.h"
#include "tallomar/AppDelegate.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/engine/EventTracker.h"
#include "tallomar/menubar/DropdownPanel.h"
#include "tallomar/menubar/StatusItemController.h"
#include "tools/standin/AccountBackend.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The whole application on the simulated Mac, on fake time, against the stand-in server on
// loopback. Each launch() is one process start over the same defaults, keychain and files.
struct AppWorld {
    static constexpr const char* deviceToken = "device-1";

    testing_support::TestConfig settings;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::SimDesktop desktop;
    platform::sim::RecordingAnalyticsClient analytics;
    platform::sim::RecordingErrorReporter errors;
    platform::sim::FakeUpdateController updates;
    standin::Server server;
    standin::AccountBackend& accounts = server.add<standin::AccountBackend>([this] { return clock.now(); });
    standin::SessionBackend& sessions = server.add<standin::SessionBackend>();
    standin::EventsBackend& uploads = server.add<standin::EventsBackend>();
    QTimeZone zone{"Europe/Madrid"};
    bool exited = false;
    // Where the program runs from; empty for a program outside an application folder.
    QString appFolder = settings.root.filePath("home/Applications/tallomar");
    std::unique_ptr<tallomar::AppDelegate> app;

    AppWorld()
    {
        EXPECT_TRUE(server.listen());
        EXPECT_TRUE(settings.defaults.set("apiBaseURL", server.baseUrl().toString()));
        EXPECT_TRUE(settings.defaults.set("panelBaseURL", server.baseUrl().toString()));
        sessions.addDeviceToken(deviceToken);
        sessions.setPingSeconds(5);
        QDir(settings.root.path()).mkpath("cache");
    }

    ~AppWorld() { quit(); }

    // A device registered and a user's token in the keychain: the Mac is paired.
    void pair()
    {
        tallomar::Keychain keychain(desktop.secretStore, clock);
        EXPECT_TRUE(QCoro::waitFor(keychain.set(QString(deviceToken), tallomar::Keychain::Key::deviceToken)));
        EXPECT_TRUE(QCoro::waitFor(keychain.set(accounts.issueUserToken(), tallomar::Keychain::Key::userToken)));
    }

    tallomar::AppDelegate& launch()
    {
        make();
        app->applicationDidFinishLaunching();
        return *app;
    }

    // The process put together, its launch not begun.
    tallomar::AppDelegate& make()
    {
        exited = false;
        app = std::make_unique<tallomar::AppDelegate>(tallomar::AppDelegate::Desktop{
            desktop.services(), clock, scheduler, settings.defaults, settings.environment, analytics, errors, updates,
            tallomar::TelemetryKeys{}, {appFolder, "bin/tallomar", settings.root.filePath("home"), settings.root.filePath("data")},
            "1.4.0", TALLOMAR_RESOURCES, settings.root.filePath("cache"), [this] { exited = true; },
            [this] { return zone; }});
        return *app;
    }

    // As the program quits: the shut-down, then the loop runs only while requests already on
    // their way are answered (or the wait runs out), and then the application is gone.
    void quit()
    {
        if (!app)
            return;
        // The application may have begun quitting by itself (the disable confirmation).
        if (!app->isQuitting())
            app->quit();
        while (!exited)
            step(tallomar::QuitSequence::checkSeconds);
        app.reset();
    }

    // Fake time stands still while a request is on its way: loopback replies take real time,
    // and a tick taken before one came back would see the world out of order.
    void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !app || !app->isSending(); }, 5000)) << "a request went unanswered";
    }
    void step(double seconds)
    {
        settle();
        scheduler.advance(seconds);
    }

    // Fake time moves in quarter seconds while the loopback replies come in.
    bool runUntil(const std::function<bool()>& done, double maxSeconds = 15)
    {
        for (double elapsed = 0; elapsed < maxSeconds; elapsed += 0.25) {
            if (QTest::qWaitFor(done, 20))
                return true;
            step(0.25);
        }
        settle();
        return done();
    }
    void run(double seconds)
    {
        for (double elapsed = 0; elapsed < seconds; elapsed += 0.25)
            step(0.25);
        settle();
    }

    bool panelOpen() const { return app->statusController()->panel().isOpen(); }
    qint64 integer(const char* key) const { return settings.defaults.integer(key).value_or(0); }

    std::vector<std::string> recordedEvents()
    {
        app->events().waitForIdle();
        std::vector<std::string> names;
        QFile file(settings.supportFile(tallomar::EventTracker::logFileName()));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    names.push_back(nlohmann::json::parse(line.toStdString()).dump());
        return names;
    }
};
