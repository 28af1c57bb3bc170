#pragma once

#include "platform/DesktopServices.h"
#include "platform/Rect.h"
#include "platform/Timer.h"
#include "tallomar/app/MoveOffer.h"
#include "tallomar/app/QuitSequence.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/DeviceInfo.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/core/Telemetry.h"
#include "tallomar/core/TelemetryKeys.h"

#include <QCoroTask>
#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>

namespace platform {
class AnalyticsClient;
class Clock;
class Defaults;
class Environment;
class ErrorReporter;
class Scheduler;
class UpdateController;
} // namespace platform

namespace tallomar {

class ActivityMonitor;
class ActivityProfile;
class AdEngine;
class Assets;
class AuthStore;
class Dashboard;
class DisableConfirmation;
class EarningsStore;
class EventTracker;
class ImageCache;
class Notifier;
class OverlayBarController;
class PillPlacementState;
class PopoverView;
class PresentationDetector;
class SettingsWindowController;
class SpaceGuideController;
class StatusItemController;
class Updater;

// The composition root: makes every long-lived object once, wires them, starts them when
// launching finishes and stops them on the way out. Real and simulated desktops alike.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // Everything the process takes from its surroundings; all must outlive the delegate.
    struct Desktop {
        platform::DesktopServices services;
        const platform::Clock& clock;
        platform::Scheduler& scheduler;
        platform::Defaults& defaults;
        const platform::Environment& environment;
        platform::AnalyticsClient& analytics;
        platform::ErrorReporter& errors;
        platform::UpdateController& updates;
        TelemetryKeys telemetryKeys;
        MoveOffer::Settings moveSettings;
        QString bundleVersion;
        QString resourceDirectory;
        // The application's own cache folder (the notices' picture).
        QString cacheDirectory;
        // Ends the event loop, and with it the process; quit() calls it once the shut-down is done.
        std::function<void()> exit;
        std::function<QTimeZone()> currentZone = [] { return QTimeZone::systemTimeZone(); };
    };

    static constexpr const char* launchCountKey = "launchCount";
    static constexpr const char* launchAtLoginDefaultedKey = "launchAtLoginDefaulted";
    static constexpr const char* updateConsentAnsweredKey = "updateConsentAnswered";
    static constexpr const char* sessionExpiryNoticeKey = "sessionExpiryNoticeFor";
    static constexpr double expiryCheckSeconds = 3600;

    explicit AppDelegate(Desktop desktop, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The main menu, the move offer, then the launch sequence unless this copy is replaced or
    // a quit came first.
    void applicationDidFinishLaunching();
    void finishLaunching();
    // Starts the check and returns at once.
    void checkSessionExpiry();
    void askUpdateConsentIfDue();
    void applicationWillTerminate();
    // Starts again what the shut-down stopped.
    void applicationWillContinue();
    // The one way out: the shut-down, a short wait for the requests on their way, then exit.
    // Asked again while it waits, it exits at once.
    void quit();
    // The same way out, asked by a signal (QuitSequence::requestBySignal()).
    void quitOnSignal(int signal);
    // The desktop session is to end: the shut-down and its wait, then `waited` is called; the
    // process stays until the session dies (QuitSequence::sessionWillEnd()).
    void sessionWillEnd(std::function<void()> waited);
    // The session ends: the way out, once the wait is over.
    void sessionDies();
    // The session's end was cancelled: unless a quit was asked, the program goes on.
    void sessionGoesOn();
    // Another start of the application handed over to this copy: the dropdown opens below the
    // pill, as a click opens it, but one already open stays open.
    void reopen();
    bool isQuitting() const { return quitSequence_.hasStarted(); }
    // Whether a request (an event upload included) is still on its way, or a save the
    // shut-down started is still being written. Answers at once.
    bool isSending();
    // The display went without a word: the open hour's activity and the profile are handed to
    // their writers, the events not sent yet kept for the next launch, and nothing that needs
    // the display (or the event loop) runs.
    void keepLocalState();

    void showSettings();
    void confirmDisable();

    const Config& config() const { return config_; }
    AuthStore& auth() const { return *auth_; }
    EarningsStore& earnings() const { return *earnings_; }
    ActivityProfile& profile() const { return *profile_; }
    EventTracker& events() const { return *events_; }
    Notifier& notifier() const { return *notifier_; }
    AdEngine* engine() const { return engine_.get(); }
    StatusItemController* statusController() const { return statusController_.get(); }
    OverlayBarController* overlay() const { return overlay_.get(); }
    SpaceGuideController* spaceGuide() const { return spaceGuide_.get(); }
    Updater* updater() const { return updater_.get(); }
    SettingsWindowController* settingsWindow() const { return settingsWindow_.get(); }

private:
    QCoro::Task<> launchTask();
    QCoro::Task<> runSessionExpiryCheck();
    void registerLoginItem();
    void countLaunch();
    void chooseUpdateMode(bool automatic);
    void closeDropdown();

    Desktop desktop_;
    Config config_;
    Keychain keychain_;
    std::shared_ptr<HttpClient> http_;
    DeviceInfo device_;
    Telemetry telemetry_;
    std::unique_ptr<EventTracker> events_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<ImageCache> images_;
    std::unique_ptr<Dashboard> dashboard_;
    std::unique_ptr<MoveOffer> moveOffer_;

    std::unique_ptr<ActivityMonitor> activity_;
    std::unique_ptr<EarningsStore> earnings_;
    std::unique_ptr<ActivityProfile> profile_;
    std::unique_ptr<AuthStore> auth_;
    std::unique_ptr<AdEngine> engine_;
    std::unique_ptr<PillPlacementState> placement_;
    std::unique_ptr<StatusItemController> statusController_;
    // The dropdown's content, shown in the status item controller's panel.
    std::unique_ptr<PopoverView> popover_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<SpaceGuideController> spaceGuide_;
    std::unique_ptr<OverlayBarController> overlay_;
    std::unique_ptr<PresentationDetector> presentation_;
    std::unique_ptr<Notifier> notifier_;
    platform::TimerHandle expiryTimer_;
    QMetaObject::Connection accountObserver_;
    std::unique_ptr<SettingsWindowController> settingsWindow_;
    std::unique_ptr<DisableConfirmation> disableConfirmation_;
    QuitSequence quitSequence_;
};

} // namespace tallomar
