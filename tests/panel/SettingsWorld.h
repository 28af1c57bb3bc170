/*
 * Joins the account store, keychain, updater, notifier and dashboard to fakes of the desktop, so
 * that a test can change a fake and see how the view responds. The constructor fills the defaults
 * and the keychain before it makes the account store, and makeView() then builds views that share
 * these services. What a view reports through its two callbacks ends up in the counters
 * modeChoices and disables.
 */
#pragma once

#include "platform/sim/FakeLoginItem.h"
#include "platform/sim/FakeNotificationCenter.h"
#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/FakeUpdateController.h"
#include "platform/sim/FakeWorkspace.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/TestConfig.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/account/Dashboard.h"
#include "tallomar/app/Notifier.h"
#include "tallomar/core/Assets.h"
#include "tallomar/core/DeviceInfo.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/core/Updater.h"
#include "tallomar/panel/SettingsView.h"

#include <QTemporaryDir>
#include <memory>

// What the settings view is built with, on the simulated desktop with fake defaults and time.
struct SettingsWorld {
    // Members are built in the order written and many take earlier ones, as the keychain takes the
    // secrets and the clock; moving one above what it uses would hand over an object not yet
    // built.
    testing_support::TestConfig settings;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeReduceMotion reduceMotion;
    platform::sim::FakeSecretStore secrets;
    tallomar::Keychain keychain{secrets, clock};
    tallomar::HttpClient http;
    tallomar::DeviceInfo device;
    platform::sim::FakeWorkspace workspace;
    platform::sim::FakeNotificationCenter center;
    tallomar::Assets assets{TALLOMAR_RESOURCES};
    // The folder is deleted with this member, so it stands before the notifier that is given its
    // path and outlives it.
    QTemporaryDir copies;
    tallomar::Notifier notifier{center, settings.defaults, assets, copies.path()};
    platform::sim::FakeUpdateController updates;
    tallomar::Updater updater{[] { return 0.0; }, updates, settings.config, scheduler};
    platform::sim::FakeLoginItem loginItem;
    tallomar::Dashboard dashboard{settings.config, keychain, tallomar::AuthClient(settings.config, http, device),
                                  workspace};
    // Stays null until the constructor's body, because the token has to be in the keychain before
    // the store is made.
    std::unique_ptr<tallomar::AuthStore> auth;
    int modeChoices = 0;
    int disables = 0;

    // A stored user token makes the store start signed in.
    explicit SettingsWorld(bool signedIn = false)
    {
        // Sign-out tells the server; nothing listens here, so it fails at once, as it may.
        settings.defaults.set(QStringLiteral("apiBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
        if (signedIn)
            keychain.set(QStringLiteral("user-1"), tallomar::Keychain::Key::userToken);
        auth = std::make_unique<tallomar::AuthStore>(tallomar::AuthStore::Services{
            .config = settings.config,
            .keychain = keychain,
            .client = tallomar::AuthClient(settings.config, http, device),
            .clock = clock,
            .scheduler = scheduler,
            .workspace = workspace,
        });
    }

    // The view works on this world's members and its callbacks capture this, so the world must
    // outlive it. The login status is read once at the call; later changes to the fake show only
    // when the view reads again.
    std::unique_ptr<tallomar::SettingsView> makeView()
    {
        return std::make_unique<tallomar::SettingsView>(
            tallomar::SettingsView::Services{*auth, [this] { notifier.requestPermission(); }, updater, dashboard, settings.config, loginItem},
            [this] { ++modeChoices; }, [this] { ++disables; }, loginItem.status());
    }
};
