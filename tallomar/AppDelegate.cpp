/*
 * Builds the program's long-lived objects, joins them and carries them through launch, running and
 * shut-down. The constructor makes what a quit or the move offer may need; finishLaunching() makes
 * the engine, the status item, the dropdown and the pill overlay, sets the callbacks between them
 * and starts them last. Control then comes back through those callbacks, an hourly session check
 * and the quit methods, which hand over to one QuitSequence. That sequence calls back here to stop
 * the work, to ask what is still under way and to go on again.
 */
#include "tallomar/AppDelegate.h"

#include "platform/Defaults.h"
#include "platform/Displays.h"
#include "platform/LoginItem.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "platform/StatusItem.h"
#include "platform/UpdateController.h"
#include "platform/Workspace.h"
#include "tallomar/account/AuthClient.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/account/Dashboard.h"
#include "tallomar/app/DisableConfirmation.h"
#include "tallomar/app/MainMenu.h"
#include "tallomar/app/Notifier.h"
#include "tallomar/app/SettingsWindowController.h"
#include "tallomar/core/Assets.h"
#include "tallomar/core/Updater.h"
#include "tallomar/engine/ActivityMonitor.h"
#include "tallomar/engine/ActivityProfile.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/engine/EarningsStore.h"
#include "tallomar/engine/EventTracker.h"
#include "tallomar/engine/PresentationDetector.h"
#include "tallomar/engine/SessionClock.h"
#include "tallomar/menubar/CurrentPresentationInputs.h"
#include "tallomar/menubar/DropdownPanel.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/menubar/OverlayBarController.h"
#include "tallomar/menubar/SpaceGuideController.h"
#include "tallomar/menubar/StatusItemController.h"
#include "tallomar/menubar/placement/PillPlacementState.h"
#include "tallomar/panel/PopoverView.h"
#include "tallomar/panel/SettingsView.h"

#include <QPointer>
#include <cstdio>
#include <limits>

namespace tallomar {

// Members are initialised in the order the header declares them. desktop_ comes first because the
// others are built from it, and keychain_, http_ and device_ must exist before the clients that
// use them. Destruction runs the other way, so a member may rely on those declared above it.
AppDelegate::AppDelegate(Desktop desktop, QObject* parent)
    : QObject(parent)
    , desktop_(std::move(desktop))
    , config_(desktop_.defaults, desktop_.environment, desktop_.bundleVersion)
    , keychain_(desktop_.services.secretStore, desktop_.clock)
    , http_(std::make_shared<HttpClient>())
    , device_(DeviceInfo::collect(config_, desktop_.defaults, desktop_.services.systemInfo))
    , telemetry_(config_, desktop_.analytics, desktop_.errors, desktop_.scheduler, desktop_.telemetryKeys)
    , events_(std::make_unique<EventTracker>(config_, desktop_.clock, *http_, device_.deviceID, device_.eventPayload()))
    , assets_(std::make_unique<Assets>(desktop_.resourceDirectory))
    , images_(std::make_unique<ImageCache>(ImageCache::overHttp(http_)))
    , dashboard_(std::make_unique<Dashboard>(config_, keychain_, AuthClient(config_, *http_, device_),
                                             desktop_.services.workspace))
    , moveOffer_(std::make_unique<MoveOffer>(desktop_.moveSettings, desktop_.services.alerts, desktop_.clock))
    , activity_(std::make_unique<ActivityMonitor>(config_, desktop_.services.inputIdle, desktop_.services.sessionState,
                                                  desktop_.services.displayPower, desktop_.services.powerEvents))
    , earnings_(std::make_unique<EarningsStore>(config_, keychain_, *http_, desktop_.clock, desktop_.currentZone))
    , profile_(std::make_unique<ActivityProfile>(config_, desktop_.clock, desktop_.currentZone))
    , auth_(std::make_unique<AuthStore>(AuthStore::Services{config_, keychain_, AuthClient(config_, *http_, device_),
                                                            desktop_.clock, desktop_.scheduler,
                                                            desktop_.services.workspace, desktop_.currentZone}))
    , presentation_(std::make_unique<PresentationDetector>(config_, desktop_.scheduler, desktop_.services.runningApps,
                                                           desktop_.services.windowList))
    , notifier_(std::make_unique<Notifier>(desktop_.services.notifications, desktop_.defaults, *assets_,
                                           desktop_.cacheDirectory))
    , quitSequence_(desktop_.scheduler, {[this] { applicationWillTerminate(); }, [this] { return isSending(); },
                                         [] { return !platform::SerialQueue::allIdle(); },
                                         [this] { desktop_.exit(); }, [this] { applicationWillContinue(); }})
{
    moveOffer_->quit = [this] { quit(); };
    moveOffer_->isQuitting = [this] { return isQuitting(); };
    // events_ and dashboard_ are declared before profile_ and notifier_, so they are destroyed
    // later and the plain pointers captured here stay valid.
    profile_->trackEvent = [events = events_.get()](EventName name, const nlohmann::json& properties) {
        events->track(name, properties);
    };
    notifier_->openDashboard = [dashboard = dashboard_.get()](const QString& page) { dashboard->open(page); };
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (isQuitting())
        return;
    MainMenu::install([this] { quit(); }, this);
    // A true result stops the launch here: the engine, status item and pill are not made, and
    // methods that can run then must expect null pointers.
    if (!moveOffer_->offerMoveToApplications())
        finishLaunching();
}

void AppDelegate::countLaunch()
{
    // A missing count reads as 0, so the first launch stores 1 and the second 2;
    // askUpdateConsentIfDue() asks from 2 on.
    const qint64 count = desktop_.defaults.integer(launchCountKey).value_or(0);
    // The largest count cannot grow; it stays as it is.
    if (count < std::numeric_limits<qint64>::max())
        desktop_.defaults.set(launchCountKey, count + 1);
}

void AppDelegate::registerLoginItem()
{
    // A program outside an application folder of ours (a build tree) never starts at login.
    if (desktop_.moveSettings.appFolder.isEmpty())
        return;
    // The flag says that an earlier launch registered the item, so this one only lets it follow
    // the program. A failure is printed and launching goes on.
    if (desktop_.defaults.boolean(launchAtLoginDefaultedKey).value_or(false)) {
        // A copy moved or updated into another folder takes over the item that started the old one.
        if (const auto error = desktop_.services.loginItem.followProgram())
            std::fputs(("[inicio] no se pudo actualizar: " + *error + "\n").toUtf8().constData(), stderr);
        return;
    }
    if (const auto error = desktop_.services.loginItem.registerItem()) {
        std::fputs(("[inicio] no se pudo registrar: " + *error + "\n").toUtf8().constData(), stderr);
        return;
    }
    // Set only after a success: a failed registration returns above and is tried again at the next
    // launch.
    desktop_.defaults.set(launchAtLoginDefaultedKey, true);
}

void AppDelegate::finishLaunching()
{
    const platform::DesktopServices& desktop = desktop_.services;

    countLaunch();
    registerLoginItem();
    telemetry_.start();

    updater_ = std::make_unique<Updater>(
        [&input = desktop.inputIdle] { return ActivityMonitor::systemIdleSeconds(input); }, desktop_.updates, config_,
        desktop_.scheduler);
    updater_->activate = [&workspace = desktop.workspace] { workspace.activateApplication(); };

    const auto tellTelemetryWhoTheUserIs = [this] {
        const auto& account = auth_->account();
        telemetry_.setUser(account ? std::optional<QString>(account->user.id) : std::nullopt);
    };
    tellTelemetryWhoTheUserIs();
    accountObserver_ = connect(auth_.get(), &AuthStore::changed, this, tellTelemetryWhoTheUserIs);

    engine_ = std::make_unique<AdEngine>(
        *activity_, *earnings_, *profile_,
        AdEngine::Services{config_, device_, desktop_.clock, desktop_.scheduler, *http_, keychain_, *events_, telemetry_,
                           desktop_.currentZone});

    // auth_ is destroyed before earnings_, so the callback tests the pointer; a missing account
    // store counts as payouts not enabled.
    QPointer<AuthStore> auth(auth_.get());
    earnings_->onReachedPayout = [notifier = notifier_.get(), auth](qint64) {
        notifier->reachedPayout(auth && auth->payoutsEnabled());
    };
    auth_->onSignOut = [earnings = earnings_.get()] { earnings->clear(); };
    auth_->onConnected = [notifier = notifier_.get()] { notifier->requestPermission(); };
    notifier_->onReconnect = [auth] {
        if (auth)
            auth->connect();
    };

    // The status item, popover and overlay share this one state by reference, so it is made before
    // them; declared before them too, it is destroyed after them.
    placement_ = std::make_unique<PillPlacementState>();
    statusController_ = std::make_unique<StatusItemController>(StatusItemController::Services{
        desktop, desktop_.clock, desktop_.scheduler, device_, *engine_, *auth_, *placement_, *earnings_,
        *events_, assets_.get(), images_.get(), desktop_.currentZone});
    // popover_ is declared after statusController_ and so is destroyed first, while the panel
    // content passed here still exists. The two callbacks look up handlers that are set further
    // down, which works because they do so when called, not now.
    popover_ = std::make_unique<PopoverView>(
        PopoverView::Services{*engine_, *earnings_, *auth_, *placement_, statusController_->updateConsent, device_,
                              config_, *dashboard_, *events_, *images_, *assets_, desktop.workspace, desktop.menus,
                              desktop_.clock, desktop_.currentZone},
        PopoverView::Callbacks{.onOpenSpaceSettings = [this] { statusController_->onOpenSpaceSettings(); },
                               .onSettings = [this] { statusController_->onSettings(); }},
        statusController_->panel().content());
    connect(&statusController_->panel(), &DropdownPanel::willPresent, popover_.get(), &PopoverView::willPresent);
    overlay_ = std::make_unique<OverlayBarController>(OverlayBarController::Services{
        desktop, desktop_.clock, desktop_.scheduler, config_, *placement_, assets_.get(), images_.get(),
        desktop_.currentZone});

    // The status item and the overlay call each other through the callbacks below. The guarded
    // pointers turn null when their object is destroyed, and the callback then does nothing or
    // gives a neutral answer.
    QPointer<AppDelegate> self(this);
    QPointer<StatusItemController> status(statusController_.get());
    QPointer<OverlayBarController> overlay(overlay_.get());
    overlay_->matchItem = [status](const std::vector<platform::Rect>& frames, const platform::Rect& screen) {
        return status ? status->matchItem(frames, screen) : ItemMatch::missing();
    };
    overlay_->menuBarAppearance = [&appearance = desktop.appearance]() -> std::optional<platform::Appearance::Scheme> {
        return appearance.menuBarScheme();
    };
    overlay_->configureStatusItem = [status, overlay](bool drawsPill, bool acceptsInput, bool reservesSpace) {
        if (!status)
            return;
        // The overlay settles its mode just after this call, so the item follows one step late.
        status->setOverlayDrawsPill(overlay && overlay->showsPill());
        status->configure(drawsPill, acceptsInput, reservesSpace);
    };
    overlay_->onClick = [self](platform::PressTime press) {
        if (!self)
            return;
        // The mode is read at the click, so one handler can report either "notch" or "overlay" as
        // the place the dropdown opens from.
        const bool notch = self->overlay_->mode() == OverlayBarController::Mode::notch;
        self->statusController_->presentPanel(self->overlay_->anchorScreenRect(), notch ? "notch" : "overlay", press);
    };
    const auto showContextMenu = [self] {
        if (self)
            self->statusController_->showContextMenu();
    };
    overlay_->onSecondaryClick = showContextMenu;
    statusController_->onSecondaryClick = showContextMenu;
    statusController_->notchAnchor = [self]() -> std::optional<platform::Rect> {
        if (!self || !self->overlay_->showsPill())
            return std::nullopt;
        return self->overlay_->anchorScreenRect();
    };
    overlay_->onPillMoved = [status] {
        if (status)
            status->panel().anchorMoved();
    };
    overlay_->onFullScreenStackingChanged = [status](platform::Panel::FullScreenStacking stacking) {
        if (status)
            status->panel().standLikeThePill(stacking);
    };
    overlay_->presentationInputs = [this] {
        return currentPresentationInputs(device_, *auth_, *engine_, *placement_);
    };
    // The pill shows the engine's and the account's state and the sponsor's pictures.
    const auto redrawPill = [overlay] {
        if (overlay)
            overlay->contentChanged();
    };
    // With overlay_ as the context object, Qt drops these connections when it is destroyed.
    connect(engine_.get(), &AdEngine::changed, overlay_.get(), redrawPill);
    connect(auth_.get(), &AuthStore::changed, overlay_.get(), redrawPill);
    connect(images_.get(), &ImageCache::changed, overlay_.get(), redrawPill);

    activity_->isBarVisible = [overlay, placement = placement_.get()] {
        if (!overlay)
            return false;
        // The overlay evaluates just before the answer is taken from the placement state, so the
        // answer does not wait for its next evaluation.
        overlay->evaluate(false);
        return placement->takeAccountingAnswer();
    };
    engine_->debugBarFrame = [overlay, status] {
        return (overlay ? overlay->diagnostic() : QStringLiteral("sin medición")) + " " +
               (status ? status->debugItem() : QString());
    };

    spaceGuide_ = std::make_unique<SpaceGuideController>(
        [overlay](quint32 display) {
            return overlay ? overlay->guideMeasurement(display) : SpaceGuideMeasurement::unknown();
        },
        desktop, desktop_.clock, desktop_.scheduler);

    statusController_->onOpenSpaceSettings = [self, placement = placement_.get()] {
        if (!self)
            return;
        self->closeDropdown();
        const auto& target = placement->stabilizer().established.target;
        self->spaceGuide_->openSettings(target ? std::optional<quint32>(target->displayID) : std::nullopt);
    };
    statusController_->onSettings = [self] {
        if (self)
            self->showSettings();
    };
    statusController_->onCheckForUpdates = [self] {
        if (!self)
            return;
        self->closeDropdown();
        self->updater_->controller().checkForUpdates();
    };
    statusController_->onDisable = [self] {
        if (self)
            self->confirmDisable();
    };

    QPointer<AdEngine> engine(engine_.get());
    presentation_->onChange = [engine](const std::optional<PresentationDetector::Detection>& detection) {
        if (engine)
            engine->setPresentationDetected(detection);
    };
    engine_->isSignedIn = [auth] { return auth && auth->state().isSignedIn(); };
    engine_->needsOnboarding = [auth] { return auth && auth->needsOnboarding(); };

    engine_->clock().onMacSessionGone = [auth] {
        if (auth)
            auth->signOut();
    };
    engine_->clock().onDeviceTokenRejected = [self] {
        // The pointer is a parameter, not a capture: parameters are copied into the coroutine's
        // frame, while captures would live in the temporary lambda, gone by the time the coroutine
        // resumes.
        if (self)
            [](QPointer<AppDelegate> delegate) -> QCoro::Task<> {
                co_await delegate->auth_->signOut();
                // The delegate may have been destroyed while the sign-out was under way, so it is
                // tested again before the panel opens.
                if (delegate)
                    delegate->statusController_->showPanel(0);
            }(self);
    };

    // Started only once the callbacks are set: an object started earlier could report to one that
    // is not connected yet.
    engine_->start();
    overlay_->start();
    presentation_->start();

    // launchTask() makes the first expiry check after bootstrap(); the timer repeats it every 3600
    // seconds.
    launchTask();
    expiryTimer_ = desktop_.scheduler.every(expiryCheckSeconds, [self] {
        if (self)
            self->checkSessionExpiry();
    });
}

QCoro::Task<> AppDelegate::launchTask()
{
    QPointer<AppDelegate> self(this);
    // A co_await can return to the event loop, and the delegate can be destroyed meanwhile, so
    // `self` is tested before a member is touched again.
    co_await auth_->bootstrap();
    if (!self)
        co_return;
    if (!auth_->state().isSignedIn())
        statusController_->showPanel(0);
    if (auth_->state().isSignedIn()) {
        co_await earnings_->refreshFromServer();
        if (!self)
            co_return;
    }
    checkSessionExpiry();
    askUpdateConsentIfDue();
}

void AppDelegate::checkSessionExpiry()
{
    // Dropping the returned task does not cancel it: a QCoro coroutine runs on by itself until it
    // finishes.
    runSessionExpiryCheck();
}

// Gives one expiry time at most one notice: the time last announced is kept in the defaults and
// compared with the current one. A session with a new expiry time gets a notice of its own.
QCoro::Task<> AppDelegate::runSessionExpiryCheck()
{
    QPointer<AppDelegate> self(this);
    co_await auth_->expireIfDue();
    if (!self)
        co_return;
    const std::optional<int> days = auth_->daysUntilExpiry();
    // A count of 7 days goes on to the notice; 8 or more leaves it to a later check.
    if (!days || *days >= 8)
        co_return;
    const std::optional<QDateTime>& expiresAt = auth_->sessionExpiresAt();
    if (!expiresAt)
        co_return;
    // Keeps the fraction: 1700000000500 milliseconds give 1700000000.5 seconds. The comparison
    // below is exact, so the stored and the current value must be computed the same way.
    const double expirySeconds = double(expiresAt->toMSecsSinceEpoch()) / 1000.0;
    if (desktop_.defaults.real(sessionExpiryNoticeKey).value_or(0) == expirySeconds)
        co_return;
    // Marked before posting: a notice the system refuses is not tried again.
    desktop_.defaults.set(sessionExpiryNoticeKey, expirySeconds);
    notifier_->sessionExpiring(*days);
}

// Asks from the second launch on, and only a signed-in user who is past onboarding and has not
// answered. If a condition fails nothing is stored, so a later launch can still ask.
void AppDelegate::askUpdateConsentIfDue()
{
    const qint64 launches = desktop_.defaults.integer(launchCountKey).value_or(0);
    const bool signedIn = auth_->state().isSignedIn();
    const bool onboarding = signedIn && auth_->needsOnboarding();
    const bool answered = desktop_.defaults.boolean(updateConsentAnsweredKey).value_or(false);
    if (launches <= 1 || !signedIn || onboarding || answered)
        return;
    QPointer<AppDelegate> self(this);
    // The handler is set before the question is shown, so an answer finds it in place.
    statusController_->updateConsent.onChoose = [self](bool automatic) {
        if (self)
            self->chooseUpdateMode(automatic);
    };
    statusController_->updateConsent.setDue(true);
    statusController_->showPanel(0);
}

// Besides applying the choice, it stores that an answer was given, which keeps
// askUpdateConsentIfDue() from asking again, and withdraws the question now pending. True is
// tracked as "auto", false as "ask".
void AppDelegate::chooseUpdateMode(bool automatic)
{
    updater_->controller().setAutomaticallyDownloadsUpdates(automatic);
    desktop_.defaults.set(updateConsentAnsweredKey, true);
    events_->track(EventName::update_consent, {{"choice", automatic ? "auto" : "ask"}});
    statusController_->updateConsent.setDue(false);
}

// Called by the quit sequence. The engine, guide and overlay are tested because a quit can come
// while the move offer is open, before finishLaunching() has made them; the presentation detector
// and the events exist from the constructor on.
void AppDelegate::applicationWillTerminate()
{
    if (engine_)
        engine_->stop();
    if (spaceGuide_)
        spaceGuide_->finish();
    if (overlay_)
        overlay_->stop();
    presentation_->stop();
    // The open hour's report may have joined events waiting behind an upload under way.
    events_->sendWaitingEvents();
}

void AppDelegate::applicationWillContinue()
{
    // Before launching finished nothing was started.
    if (!engine_)
        return;
    // The test of engine_ covers the overlay too, as finishLaunching() makes both. The space
    // guide, finished by the shut-down, is not opened again.
    engine_->restart();
    overlay_->start();
    presentation_->start();
}

void AppDelegate::quit()
{
    quitSequence_.request();
}

void AppDelegate::quitOnSignal(int signal)
{
    quitSequence_.requestBySignal(signal);
}

void AppDelegate::sessionWillEnd(std::function<void()> waited)
{
    quitSequence_.sessionWillEnd(std::move(waited));
}

void AppDelegate::sessionDies()
{
    quitSequence_.sessionDies();
}

void AppDelegate::sessionGoesOn()
{
    quitSequence_.sessionGoesOn();
}

// The order matters. Uploads are held first; flushing the open hour can then track an event
// through profile_->trackEvent, and keepUnsent() comes last so that such an event is kept too.
void AppDelegate::keepLocalState()
{
    events_->holdUploads();
    profile_->flushOpenHour(std::nullopt);
    profile_->saveNow();
    events_->keepUnsent();
}

void AppDelegate::reopen()
{
    // Before launching finished (the move offer) there is no dropdown yet; while quitting, none to show.
    if (!statusController_ || isQuitting() || statusController_->panel().isOpen())
        return;
    statusController_->showPanel(0);
    // Not awaited: the dropdown is already asked to open and does not wait for the server.
    earnings_->refreshFromServer();
}

// Three kinds of work count, since one can be busy while the others rest: with no request in
// flight and no upload, a queue still writing gives true.
bool AppDelegate::isSending()
{
    return http_->requestsInFlight() > 0 || events_->isUploading() || !platform::SerialQueue::allIdle();
}

// The dropdown stands above every window: what opens from it, or while it is open, closes it first.
void AppDelegate::closeDropdown()
{
    // The status item is null until finishLaunching() has made it.
    if (statusController_)
        statusController_->panel().dismiss();
}

void AppDelegate::showSettings()
{
    closeDropdown();
    // The controller is made at the first request and kept. It takes a function instead of a
    // finished view, so the login item's status is read when a view is made, not when the
    // controller is.
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindowController>(
            [this] {
                QPointer<AppDelegate> self(this);
                return std::make_unique<SettingsView>(
                    SettingsView::Services{*auth_, [notifier = notifier_.get()] { notifier->requestPermission(); },
                                           *updater_, *dashboard_, config_,
                                           desktop_.services.loginItem},
                    [self] {
                        if (self)
                            self->statusController_->updateConsent.setDue(false);
                    },
                    [self] {
                        if (self)
                            self->confirmDisable();
                    },
                    desktop_.services.loginItem.status());
            },
            desktop_.clock, desktop_.scheduler, desktop_.services.reduceMotion);
        settingsWindow_->activate = [&workspace = desktop_.services.workspace] { workspace.activateApplication(); };
    }
    settingsWindow_->showSettings();
}

void AppDelegate::confirmDisable()
{
    closeDropdown();
    if (!disableConfirmation_) {
        disableConfirmation_ = std::make_unique<DisableConfirmation>(
            DisableConfirmation::Services{desktop_.services.alerts, *engine_, *events_, desktop_.clock,
                                          desktop_.currentZone});
        // The confirmation is kept for later requests, so it gets a function that gathers the
        // current state at each call, not a copy taken now.
        disableConfirmation_->inputs = [this] {
            return currentPresentationInputs(device_, *auth_, *engine_, *placement_);
        };
        disableConfirmation_->activate = [&workspace = desktop_.services.workspace] {
            workspace.activateApplication();
        };
        disableConfirmation_->quit = [this] { quit(); };
    }
    disableConfirmation_->confirmDisable();
}

} // namespace tallomar
