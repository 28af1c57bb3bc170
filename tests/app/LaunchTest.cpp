#include "AppWorld.h"

#include "support/AppFolderManifest.h"
#include "support/StderrLines.h"

#include "tallomar/account/AuthStore.h"
#include "tallomar/core/IsoDate.h"
#include "tallomar/engine/ActivityProfile.h"
#include "tallomar/engine/EventTracker.h"
#include "tallomar/app/SettingsWindowController.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/engine/EarningsStore.h"
#include "tallomar/menubar/OverlayBarController.h"
#include "ui/Host.h"

#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <limits>

using tallomar::AppDelegate;

namespace {

bool contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != line.npos; });
}

struct LaunchTest : ::testing::Test, AppWorld {
    int expiryNotices() const
    {
        return int(std::count_if(desktop.notifications.posted().begin(), desktop.notifications.posted().end(),
                                 [](const auto& notice) { return notice.identifier == "session-expiring"; }));
    }
};

} // namespace

TEST_F(LaunchTest, FirstLaunchSignedOutCountsRegistersAndOpensTheDropdownOnly)
{
    launch();
    EXPECT_EQ(integer(AppDelegate::launchCountKey), 1);
    EXPECT_EQ(desktop.loginItem.registrations, 1);
    EXPECT_TRUE(settings.defaults.boolean(AppDelegate::launchAtLoginDefaultedKey).value_or(false));

    ASSERT_TRUE(runUntil([&] { return panelOpen(); }));
    EXPECT_FALSE(app->statusController()->updateConsent.isDue());
    run(2);
    EXPECT_TRUE(server.requestsTo("me/earnings/daily").isEmpty());
    EXPECT_EQ(expiryNotices(), 0);

    // Registered once: the next launch leaves the login item alone, even when the user removed it.
    quit();
    desktop.loginItem.unregisterItem();
    launch();
    EXPECT_EQ(integer(AppDelegate::launchCountKey), 2);
    EXPECT_EQ(desktop.loginItem.registrations, 1);
}

TEST_F(LaunchTest, ALoginItemThatCannotRegisterIsTriedAgainNextLaunch)
{
    desktop.loginItem.failure = "sin permiso";
    const QStringList lines = testsupport::stderrLinesDuring([&] { launch(); });
    EXPECT_TRUE(lines.contains("[inicio] no se pudo registrar: sin permiso"));
    EXPECT_FALSE(settings.defaults.boolean(AppDelegate::launchAtLoginDefaultedKey).has_value());
    quit();
    desktop.loginItem.failure.reset();
    launch();
    EXPECT_EQ(desktop.loginItem.registrations, 2);
    EXPECT_TRUE(settings.defaults.boolean(AppDelegate::launchAtLoginDefaultedKey).value_or(false));
}

TEST_F(LaunchTest, OnlyAProgramInAnApplicationFolderStartsAtLoginAndTheItemFollowsIt)
{
    appFolder.clear(); // a build tree
    launch();
    EXPECT_EQ(desktop.loginItem.registrations, 0);
    EXPECT_FALSE(settings.defaults.boolean(AppDelegate::launchAtLoginDefaultedKey).has_value());
    quit();

    appFolder = settings.root.filePath("home/Applications/tallomar");
    launch();
    EXPECT_EQ(desktop.loginItem.registrations, 1);
    EXPECT_EQ(desktop.loginItem.follows, 0);
    quit();

    // Each later launch lets the item follow the program, in case it was moved or updated.
    desktop.loginItem.failure = "sin permiso";
    const QStringList lines = testsupport::stderrLinesDuring([&] { launch(); });
    EXPECT_TRUE(lines.contains("[inicio] no se pudo actualizar: sin permiso"));
    EXPECT_EQ(desktop.loginItem.registrations, 1);
    EXPECT_EQ(desktop.loginItem.follows, 1);
}

TEST_F(LaunchTest, ALaunchCountAtItsLargestStaysThere)
{
    settings.defaults.set(AppDelegate::launchCountKey, std::numeric_limits<qint64>::max());
    launch();
    EXPECT_EQ(integer(AppDelegate::launchCountKey), std::numeric_limits<qint64>::max());
}

TEST_F(LaunchTest, SecondLaunchSignedInAsksAboutUpdatesAndAskRecordsTheChoice)
{
    pair();
    settings.defaults.set(AppDelegate::launchCountKey, qint64(1));
    updates.automaticDownloads = true;
    launch();
    ASSERT_TRUE(runUntil([&] { return app->statusController()->updateConsent.isDue(); }));
    EXPECT_FALSE(server.requestsTo("me/earnings/daily").isEmpty());
    ASSERT_TRUE(runUntil([&] { return panelOpen(); }));

    app->statusController()->updateConsent.onChoose(false);
    EXPECT_FALSE(updates.automaticDownloads);
    EXPECT_TRUE(settings.defaults.boolean(AppDelegate::updateConsentAnsweredKey).value_or(false));
    EXPECT_FALSE(app->statusController()->updateConsent.isDue());
    EXPECT_TRUE(contains(recordedEvents(), R"("choice":"ask")"));
    EXPECT_TRUE(contains(recordedEvents(), R"("event":"update_consent")"));

    // Answered: the next launch does not ask again.
    quit();
    launch();
    run(3);
    EXPECT_FALSE(app->statusController()->updateConsent.isDue());
}

TEST_F(LaunchTest, AnExpiryThreeDaysAwayIsAnnouncedOnce)
{
    pair();
    const QDateTime expiry = clock.now().addDays(3);
    settings.defaults.set(tallomar::AuthStore::sessionExpiryKey, expiry);
    launch();
    ASSERT_TRUE(runUntil([&] { return expiryNotices() == 1; }));
    EXPECT_EQ(settings.defaults.real(AppDelegate::sessionExpiryNoticeKey).value_or(0),
              double(expiry.toMSecsSinceEpoch()) / 1000.0);

    scheduler.advance(AppDelegate::expiryCheckSeconds);
    run(2);
    EXPECT_EQ(expiryNotices(), 1);
}

TEST_F(LaunchTest, ADeviceTokenRejectedSignsOutThenOpensTheDropdown)
{
    pair();
    settings.defaults.set(AppDelegate::updateConsentAnsweredKey, true);
    launch();
    ASSERT_TRUE(runUntil([&] { return !server.requestsTo("session/start").isEmpty(); }));
    ASSERT_FALSE(panelOpen());
    server.script("session/ping", {.status = 401, .body = R"({"error":"unknown device","code":"invalid_device_token"})"});
    ASSERT_TRUE(runUntil([&] { return !app->auth().state().isSignedIn(); }, 30));
    EXPECT_TRUE(runUntil([&] { return panelOpen(); }));
}

// The dropdown stands above every window: whatever opens a window from it, or from the context
// menu while it is open, closes it first.
TEST_F(LaunchTest, WindowsOpenedFromTheDropdownOrItsMenuAreNotCoveredByIt)
{
    launch();
    ASSERT_TRUE(runUntil([&] { return panelOpen(); }));
    ui::Host& content = app->statusController()->panel().content();
    // On screen, as the panel's window shows it.
    content.show();
    QCoreApplication::sendPostedEvents();
    const std::vector<const ui::Placed*> buttons = content.placed().enabledButtons();
    const auto settingsButton = std::find_if(buttons.begin(), buttons.end(), [](const ui::Placed* button) {
        return button->identity.contains(QStringLiteral("/#settings"));
    });
    ASSERT_NE(settingsButton, buttons.end());
    content.activate((*settingsButton)->identity);
    EXPECT_FALSE(panelOpen());
    ASSERT_TRUE(app->settingsWindow());
    EXPECT_TRUE(app->settingsWindow()->window()->isVisible());
    app->settingsWindow()->window()->close();

    struct Row {
        const char* choice;
        std::function<bool()> opened;
    };
    const Row rows[] = {
        {"settings", [&] { return app->settingsWindow()->window()->isVisible(); }},
        {"checkForUpdates", [&] { return updates.userChecks == 1; }},
        {"quit", [&] { return desktop.alerts.shown.size() == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choice);
        app->statusController()->showPanel(0);
        ASSERT_TRUE(panelOpen());
        desktop.menus.choice = QString(row.choice);
        app->statusController()->showContextMenu();
        EXPECT_FALSE(panelOpen());
        EXPECT_TRUE(row.opened());
    }
}

// Another start handed over to this copy: the dropdown opens below the pill with the balance
// fetched, as a click opens it, but an open one stays open. Before launching finished and
// while quitting there is no dropdown to open.
TEST_F(LaunchTest, AnotherStartOpensTheDropdownAndLeavesAnOpenOneOpen)
{
    pair();
    make();
    app->reopen();
    app->applicationDidFinishLaunching();
    run(2);
    ASSERT_FALSE(panelOpen()) << "signed in, nothing opens by itself";

    server.clearRequests();
    app->reopen();
    ASSERT_TRUE(runUntil([&] { return panelOpen(); }));
    EXPECT_TRUE(runUntil([&] { return !server.requestsTo("me/earnings/daily").isEmpty(); }));
    app->reopen();
    EXPECT_TRUE(panelOpen());

    app->statusController()->panel().dismiss();
    app->quit();
    app->reopen();
    run(1);
    EXPECT_FALSE(panelOpen());
}

// Without a menu bar of the system's own, the status item (a tray) stands in wherever the pill is
// not seen: while a window that stays there covers it, and no longer.
TEST_F(LaunchTest, TheStatusItemStandsInWhileThePillIsCoveredForGood)
{
    desktop.displays.setStatusBarThickness(0);
    desktop.displays.setDisplays({platform::sim::SimDisplays::external(2, platform::Rect{0, 0, 1920, 1080}, 0)});
    launch();
    const auto standsIn = [&] { return desktop.statusItem.length() == tallomar::StatusItemController::itemLength; };
    ASSERT_TRUE(runUntil([&] { return app->overlay()->mode() == tallomar::OverlayBarController::Mode::floating; }));
    run(0.5);
    EXPECT_FALSE(standsIn());

    platform::sim::SimPanel* pill = nullptr;
    for (platform::sim::SimPanel* panel : desktop.panels.panels())
        if (panel->isVisible() && panel->isBar())
            pill = panel;
    ASSERT_TRUE(pill);
    pill->covered = true;
    run(1);
    EXPECT_TRUE(standsIn());
    pill->covered = false;
    run(0.5);
    EXPECT_FALSE(standsIn());
}

// What the pill stands over, the dropdown stands over too: where the pill stands in front of all
// windows over a full-screen one, so does the dropdown, the open one at once; elsewhere it is
// kept in front of full-screen windows as a menu, whatever the pill does.
TEST_F(LaunchTest, TheDropdownStandsToFullScreenWindowsAsThePillDoes)
{
    using Stacking = platform::Panel::FullScreenStacking;
    desktop.displays.setStatusBarThickness(0);
    desktop.displays.setDisplays({platform::sim::SimDisplays::external(2, platform::Rect{0, 0, 1920, 1080}, 28)});
    platform::WindowList::Window topPanel;
    topPanel.number = 78;
    topPanel.ownerPid = 4002;
    topPanel.layer = platform::WindowList::dockLayer;
    topPanel.bounds = platform::Rect{0, 1080 - 28, 1920, 28};
    topPanel.isOnScreen = true;
    platform::WindowList::Window film;
    film.number = 77;
    film.ownerPid = 4001;
    film.bounds = platform::Rect{0, 0, 1920, 1080};
    film.isOnScreen = true;
    film.isFullScreen = true;
    desktop.windowList.list = {topPanel};
    launch();
    ASSERT_TRUE(runUntil([&] { return panelOpen() && app->overlay()->showsPill(); }));
    platform::sim::SimPanel* pill = nullptr;
    for (platform::sim::SimPanel* panel : desktop.panels.panels())
        if (panel->isVisible() && panel->isBar())
            pill = panel;
    ASSERT_TRUE(pill);
    const platform::Panel& dropdown = app->statusController()->panel().window();
    EXPECT_EQ(dropdown.fullScreenStacking(), Stacking::inFront);

    // A focused full-screen window over the panels that the window manager keeps over the pill.
    desktop.windowList.list = {film, topPanel};
    pill->covered = true;
    ASSERT_TRUE(runUntil([&] { return pill->fullScreenStacking() == Stacking::inFrontOfAll; }));
    pill->covered = false;
    EXPECT_EQ(dropdown.fullScreenStacking(), Stacking::inFrontOfAll) << "the open one";
    EXPECT_TRUE(dropdown.isVisible());
    app->statusController()->panel().dismiss();
    app->overlay()->onClick(1);
    EXPECT_TRUE(panelOpen());
    EXPECT_EQ(dropdown.fullScreenStacking(), Stacking::inFrontOfAll) << "one the pill opens";

    // A lock takes the pill back into the window manager's hands, and the open dropdown with it.
    desktop.sessionState.locked = true;
    ASSERT_TRUE(runUntil([&] { return pill->fullScreenStacking() == Stacking::behind; }));
    EXPECT_EQ(dropdown.fullScreenStacking(), Stacking::inFront) << "over the locker";
    desktop.sessionState.locked = false;
    pill->covered = true;
    ASSERT_TRUE(runUntil([&] { return pill->fullScreenStacking() == Stacking::inFrontOfAll; }));
    pill->covered = false;
    EXPECT_EQ(dropdown.fullScreenStacking(), Stacking::inFrontOfAll) << "unlocked";

    desktop.windowList.list = {topPanel, film};
    ASSERT_TRUE(runUntil([&] { return pill->fullScreenStacking() == Stacking::inFront; }));
    EXPECT_EQ(dropdown.fullScreenStacking(), Stacking::inFront);
    ASSERT_TRUE(settings.defaults.set("showOverlayWhenMenuBarHidden", false));
    ASSERT_TRUE(runUntil([&] { return pill->fullScreenStacking() == Stacking::behind; }));
    EXPECT_EQ(dropdown.fullScreenStacking(), Stacking::inFront) << "a menu, as ever";
}

TEST_F(LaunchTest, TheWholeEarningRoad)
{
    accounts.onDeviceRegistered = [&](const QString& token) { sessions.addDeviceToken(token); };
    sessions.onCredited = [&](const QString& token, qint64 impressions, qint64 micros) {
        accounts.credit(token, impressions, micros, zone);
    };
    launch();
    ASSERT_TRUE(runUntil([&] { return panelOpen(); }));

    // Pairing: the browser opens the page, the user approves it there.
    app->auth().connect();
    ASSERT_TRUE(runUntil([&] { return !desktop.workspace.openedURLs().isEmpty(); }));
    ASSERT_FALSE(accounts.pairingIds().isEmpty());
    ASSERT_TRUE(accounts.approvePairing(accounts.pairingIds().front()));
    ASSERT_TRUE(runUntil([&] { return app->auth().state().isSignedIn(); }));

    // Ten minutes with the pill settled beside the notch.
    run(10 * 60);
    EXPECT_EQ(app->overlay()->mode(), tallomar::OverlayBarController::Mode::notch);
    EXPECT_EQ(app->engine()->lastStatus().reason, std::nullopt);
    const qint64 credited = accounts.user(standin::AccountBackend::defaultUserId)->balanceMicros;
    EXPECT_GT(credited, 0);
    EXPECT_EQ(app->earnings().balanceMicros(), credited);

    // A click on the pill opens the dropdown and fetches the balance and the seven days.
    if (panelOpen())
        app->statusController()->panel().dismiss();
    server.clearRequests();
    app->overlay()->onClick(1);
    EXPECT_TRUE(panelOpen());
    ASSERT_TRUE(runUntil([&] { return !server.requestsTo("me/earnings/daily").isEmpty(); }));
    ASSERT_TRUE(runUntil([&] { return app->earnings().days().size() == 7; }));
    EXPECT_EQ(app->earnings().balanceMicros(), credited);
    EXPECT_TRUE(contains(recordedEvents(), R"("surface":"notch")"));

    // Quitting reports the open hour and ends the server session before the process is gone.
    uploads.clearReceived();
    quit();
    EXPECT_EQ(server.requestsTo("session/end").size(), 1);
    EXPECT_TRUE(std::any_of(uploads.received().begin(), uploads.received().end(),
                            [](const nlohmann::json& event) { return event.value("event", "") == "activity_hour"; }));
    QFile log(settings.supportFile(tallomar::EventTracker::logFileName()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(R"("event":"activity_hour")"));
}

// A quit that comes before launching, or while the move offer waits on the user, ends the
// launch: nothing is counted, registered or started after the shut-down.
TEST_F(LaunchTest, AQuitBeforeOrDuringAWaitAtLaunchEndsTheLaunch)
{
    appFolder = settings.root.filePath("home/Descargas/tallomar");
    ASSERT_TRUE(QDir().mkpath(appFolder + "/bin"));
    ASSERT_TRUE(QFile(appFolder + "/bin/tallomar").open(QIODevice::WriteOnly));
    ASSERT_TRUE(testsupport::writeManifest(appFolder));

    const char* whens[] = {"before launching", "while the move is offered"};
    for (const char* when : whens) {
        SCOPED_TRACE(when);
        desktop.alerts.shown.clear();
        make();
        if (when == whens[0])
            app->quit();
        else
            desktop.alerts.whileShown = [this] { app->quit(); };
        app->applicationDidFinishLaunching();
        desktop.alerts.whileShown = nullptr;
        step(tallomar::QuitSequence::checkSeconds);

        EXPECT_TRUE(exited);
        EXPECT_EQ(desktop.alerts.shown.size(), when == whens[0] ? 0u : 1u);
        EXPECT_EQ(integer(AppDelegate::launchCountKey), 0);
        EXPECT_EQ(desktop.loginItem.registrations, 0);
        EXPECT_EQ(app->engine(), nullptr);
        EXPECT_EQ(app->overlay(), nullptr);
        quit();
    }
}

// A FIFO nobody reads in the event log's place holds nothing up: it is set aside with one line,
// and the quit ends once its requests are answered and its saves written, before its bound.
TEST_F(LaunchTest, AFifoInTheEventLogsPlaceHoldsUpNoQuit)
{
    const QString log = settings.supportFile(tallomar::EventTracker::logFileName());
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        launch();
        // The launch's requests answered, so that only the writer could be left to wait for.
        for (int quarter = 0; quarter < 40 && !QTest::qWaitFor([&] { return panelOpen(); }, 20); ++quarter)
            scheduler.advance(0.25);
        ASSERT_TRUE(panelOpen());
        app->quit();
        // Real moments for the writers and the loopback requests, fake ones for the quit's checks.
        for (double waited = 0; !exited && waited < tallomar::QuitSequence::waitBoundSeconds - 0.1;
             waited += tallomar::QuitSequence::checkSeconds) {
            QTest::qWait(50);
            scheduler.advance(tallomar::QuitSequence::checkSeconds);
        }
    });
    EXPECT_TRUE(exited) << "ended before its bound";
    EXPECT_EQ(lines.filter("was unreadable; kept as").size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(log).isFile());
}

// The display gone without a word: the open hour's activity goes to the log and, with the
// events no upload has carried, to the next launch, which sends them once; the profile goes to
// its file. Nothing of the quit runs, no window is touched.
TEST_F(LaunchTest, ADisplayLostWithoutAWordKeepsTheOpenHourForTheNextLaunch)
{
    pair();
    launch();
    run(90);
    ASSERT_EQ(app->engine()->lastStatus().reason, std::nullopt);

    server.clearRequests();
    clock.advance(0.5); // a moment of its own, after the last tick's
    const QString lostAt = tallomar::formatIsoDate(clock.now());
    app->keepLocalState();
    app->events().waitForIdle();
    app->profile().waitForSaves();
    EXPECT_NE(app->overlay()->mode(), tallomar::OverlayBarController::Mode::hidden);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("events").isEmpty()) << "the process ends before an answer could come";

    std::optional<nlohmann::json> hour;
    for (const std::string& line : recordedEvents())
        if (const auto event = nlohmann::json::parse(line); event.value("event", "") == "activity_hour")
            hour = event;
    ASSERT_TRUE(hour);
    EXPECT_GE(hour->value("eligible_seconds", 0), 60);
    EXPECT_EQ(hour->value("timestamp", ""), lostAt.toStdString());
    QFile profile(settings.supportFile("activity.json"));
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    const auto saved = nlohmann::json::parse(profile.readAll().toStdString());
    EXPECT_EQ(saved["hours"]["10"]["eligibleSeconds"], hour->value("eligible_seconds", 0));

    // The process ended there; the next launch sends the hour as it was kept, and only once.
    app.reset();
    uploads.clearReceived();
    launch();
    run(5);
    const auto sentHours = [&] {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& event : uploads.received())
            if (event.value("event_id", "") == hour->value("event_id", ""))
                found.push_back(event);
        return found;
    };
    ASSERT_EQ(sentHours().size(), 1u);
    EXPECT_EQ(sentHours().front(), *hour);
    EXPECT_FALSE(QFile::exists(settings.supportFile(tallomar::EventTracker::unsentFileName())));
    quit();
    launch();
    run(5);
    EXPECT_EQ(sentHours().size(), 1u);
}

// A logout that another session client cancels: the shut-down's session end and open hour go
// up and the manager is answered, the process stays, and earning goes on in a new session,
// without a second "app_launched". The next logout ends it at the manager's word.
TEST_F(LaunchTest, ALogoutThatAnotherClientCancelsGoesOnEarning)
{
    pair();
    launch();
    run(90);
    ASSERT_EQ(app->engine()->lastStatus().reason, std::nullopt);
    server.clearRequests();
    uploads.clearReceived();

    bool answered = false;
    app->sessionWillEnd([&] { answered = true; });
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_EQ(server.requestsTo("session/end").size(), 1);
    EXPECT_TRUE(std::any_of(uploads.received().begin(), uploads.received().end(),
                            [](const nlohmann::json& event) { return event.value("event", "") == "activity_hour"; }));
    EXPECT_EQ(app->overlay()->mode(), tallomar::OverlayBarController::Mode::hidden);

    app->sessionGoesOn();
    run(60);
    EXPECT_FALSE(exited);
    EXPECT_FALSE(app->isQuitting());
    EXPECT_NE(app->overlay()->mode(), tallomar::OverlayBarController::Mode::hidden);
    EXPECT_EQ(app->engine()->lastStatus().reason, std::nullopt);
    EXPECT_FALSE(server.requestsTo("session/start").isEmpty()) << "a new session";
    const std::vector<std::string> events = recordedEvents();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& line) { return line.find(R"("event":"app_launched")") != line.npos; }),
              1);

    answered = false;
    app->sessionWillEnd([&] { answered = true; });
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_FALSE(exited);
    app->sessionDies();
    EXPECT_TRUE(exited);
}
