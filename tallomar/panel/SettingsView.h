#pragma once

#include "platform/LoginItem.h"
#include "tallomar/panel/SettingsContent.h"

#include <QObject>
#include <functional>

namespace tallomar {

class AuthStore;
class Config;
class Dashboard;
class Updater;

// The settings window's content and what its controls do. The login item and the automatic
// downloads belong to the desktop and the update framework, so their switches are read again
// whenever the view comes on screen or a window becomes key. changed() follows every change
// of what it shows, the account's included. Main thread only.
class SettingsView final : public QObject {
    Q_OBJECT
public:
    // All must outlive the view.
    struct Services {
        AuthStore& auth;
        // The desktop's permission to post notices, asked when the payout notice is switched on.
        std::function<void()> requestNotificationPermission;
        Updater& updater;
        const Dashboard& dashboard;
        const Config& config;
        platform::LoginItem& loginItem;
    };

    static constexpr const char* launchAtLoginDefaultedKey = "launchAtLoginDefaulted";
    static constexpr const char* updateConsentAnsweredKey = "updateConsentAnswered";
    static constexpr const char* showOverlayKey = "showOverlayWhenMenuBarHidden";
    static constexpr const char* presentationModeKey = "presentationModeEnabled";
    static constexpr const char* payoutNoticeKey = "payoutNoticeEnabled";

    // `loginStatus` as the caller read it; the automatic-update switch starts off.
    SettingsView(Services services, std::function<void()> onUpdateModeChosen, std::function<void()> onDisable,
                 platform::LoginItem::Status loginStatus, QObject* parent = nullptr);

    // Its controls act on this view while it exists.
    SettingsContent content();

    void appeared();
    void becameKey();

    platform::LoginItem::Status loginStatus() const { return loginStatus_; }
    bool autoUpdate() const { return autoUpdate_; }

    void setLaunchAtLogin(bool on);
    void setAutoUpdate(bool on);
    void setShowOverlay(bool on);
    void setPayoutNotice(bool on);
    void setPresentationMode(bool on);

Q_SIGNALS:
    void changed();

private:
    bool switchOn(const char* key) const;
    void store(const char* key, bool on);

    Services services_;
    std::function<void()> onUpdateModeChosen_;
    std::function<void()> onDisable_;
    platform::LoginItem::Status loginStatus_;
    bool autoUpdate_ = false;
};

} // namespace tallomar
