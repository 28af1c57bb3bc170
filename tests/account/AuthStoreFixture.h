#pragma once

#include "platform/sim/FakeWorkspace.h"
#include "platform/sim/ManualScheduler.h"
#include "support/AccountServerFixture.h"
#include "tallomar/account/AuthStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>

// The account store against the stand-in server, with fake time for its sleeps and a
// workspace that records what it was asked to open.
struct AuthStoreFixture : AccountServerFixture {
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeWorkspace workspace;
    std::unique_ptr<tallomar::DeviceInfo> info;
    std::unique_ptr<tallomar::AuthStore> store;
    int signOuts = 0;
    int connections = 0;

    void SetUp() override
    {
        AccountServerFixture::SetUp();
        ASSERT_TRUE(defaults.set("panelBaseURL", QString("https://panel.example.com/app")));
        info = std::make_unique<tallomar::DeviceInfo>(device());
    }

    void TearDown() override { retire(); }

    // As at a quit: no turn of the scheduler comes after the store is gone.
    void retire() { store.reset(); }

    // A new store over the same keychain and defaults, as at a launch.
    tallomar::AuthStore& launch() { return launchOver(keychain); }

    // A new store over the given keychain, which must outlive it.
    tallomar::AuthStore& launchOver(tallomar::Keychain& launchKeychain)
    {
        retire();
        store = std::make_unique<tallomar::AuthStore>(tallomar::AuthStore::Services{
            .config = config,
            .keychain = launchKeychain,
            .client = tallomar::AuthClient(config, http, *info),
            .clock = clock,
            .scheduler = scheduler,
            .workspace = workspace,
            .currentZone = [] { return QTimeZone::utc(); },
        });
        store->onSignOut = [this] { ++signOuts; };
        store->onConnected = [this] { ++connections; };
        return *store;
    }

    // Lets loopback replies arrive until `done` holds; the deadline only guards against a hang.
    template <typename Condition> bool until(Condition done)
    {
        const QDeadlineTimer guard(10'000);
        while (!done()) {
            if (guard.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // Advances fake time and waits for the request that woke a task to be answered, until the
    // task sleeps again. Only for passes after which a task goes on waiting.
    void passUntilAsleep(double seconds)
    {
        scheduler.advance(seconds);
        ASSERT_TRUE(until([&] { return scheduler.activeCount() > 0; }));
    }

    QString deviceToken() { return keychain.get(tallomar::Keychain::Key::deviceToken).value_or(QString()); }
    QString userToken() { return keychain.get(tallomar::Keychain::Key::userToken).value_or(QString()); }
    int requestsTo(const QString& endpoint) const { return int(server.requestsTo(endpoint).size()); }
};
