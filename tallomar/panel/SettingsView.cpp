/*
 * Gathers the stored defaults, the login item's status and the updater's mode into a
 * SettingsContent, and carries out what its controls ask. Three switches are read from the
 * defaults at each content() call, while the login and update switches come from members that
 * becameKey() refreshes, appeared() refreshing the update one alone. A SettingsContent is a
 * snapshot, so content() must be called again after changed() to see new values.
 */
#include "tallomar/panel/SettingsView.h"

#include "platform/Defaults.h"
#include "platform/UpdateController.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/account/Dashboard.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/Updater.h"
#include "tallomar/panel/AsCurrency.h"

#include <QPointer>
#include <cstdio>

namespace tallomar {

SettingsView::SettingsView(Services services, std::function<void()> onUpdateModeChosen,
                           std::function<void()> onDisable, platform::LoginItem::Status loginStatus, QObject* parent)
    : QObject(parent)
    , services_(services)
    , onUpdateModeChosen_(std::move(onUpdateModeChosen))
    , onDisable_(std::move(onDisable))
    , loginStatus_(loginStatus)
{
    connect(&services_.auth, &AuthStore::changed, this, &SettingsView::changed);
}

SettingsContent SettingsView::content()
{
    // The setters can outlive this object inside a returned content; the guarded pointer is then
    // null and they do nothing. The sign-out and interests callbacks capture their services
    // directly, so they depend on those services, not on this view.
    const QPointer<SettingsView> self(this);
    auto setter = [self](void (SettingsView::*set)(bool)) {
        return [self, set](bool on) {
            if (self)
                (self->*set)(on);
        };
    };
    const AuthStore::State& state = services_.auth.state();
    AuthStore& auth = services_.auth;
    const Dashboard& dashboard = services_.dashboard;
    return SettingsContent{
        .signedIn = state.isSignedIn(),
        .email = state.email(),
        .dashboardEnabled = services_.config.panelBaseURL().isValid(),
        .launchAtLogin = {loginStatus_ == platform::LoginItem::Status::enabled, setter(&SettingsView::setLaunchAtLogin)},
        .autoUpdate = {autoUpdate_, setter(&SettingsView::setAutoUpdate)},
        .showOverlay = {switchOn(showOverlayKey), setter(&SettingsView::setShowOverlay)},
        .payoutNotice = {switchOn(payoutNoticeKey), setter(&SettingsView::setPayoutNotice)},
        .presentationMode = {switchOn(presentationModeKey), setter(&SettingsView::setPresentationMode)},
        .payoutMinimum = asCurrency(10),
        .version = services_.config.appVersion(),
        .onSignOut = [&auth] { auth.signOut(); },
        .onEditInterests = [&dashboard] { dashboard.open(QStringLiteral("/settings")); },
        .onDisable = onDisable_,
    };
}

void SettingsView::appeared()
{
    autoUpdate_ = services_.updater.controller().automaticallyDownloadsUpdates();
    Q_EMIT changed();
}

void SettingsView::becameKey()
{
    // Read before appeared(), whose changed() then announces both refreshed switches together.
    loginStatus_ = services_.loginItem.status();
    appeared();
}

void SettingsView::setLaunchAtLogin(bool on)
{
    // Set whatever happens next, so that the launch never overrides the user's choice.
    store(launchAtLoginDefaultedKey, true);
    platform::LoginItem& item = services_.loginItem;
    if (const std::optional<QString> failure = on ? item.registerItem() : item.unregisterItem())
        std::fprintf(stderr, "[inicio] %s\n", failure->toUtf8().constData());
    // Read back instead of taken from `on`, so after a failed registration the switch shows what
    // the item reports. store() emitted changed() before this point, so a second one has to
    // follow.
    loginStatus_ = item.status();
    Q_EMIT changed();
}

void SettingsView::setAutoUpdate(bool on)
{
    services_.updater.controller().setAutomaticallyDownloadsUpdates(on);
    store(updateConsentAnsweredKey, true);
    if (onUpdateModeChosen_)
        onUpdateModeChosen_();
    // store() has already emitted changed() with the old value in place, so the emit after this
    // line is the one that shows the new mode.
    autoUpdate_ = on;
    Q_EMIT changed();
}

void SettingsView::setShowOverlay(bool on) { store(showOverlayKey, on); }

void SettingsView::setPayoutNotice(bool on)
{
    store(payoutNoticeKey, on);
    if (on)
        services_.requestNotificationPermission();
}

void SettingsView::setPresentationMode(bool on) { store(presentationModeKey, on); }

// A key with no stored value counts as on, so these switches start on.
bool SettingsView::switchOn(const char* key) const
{
    return services_.config.defaults().boolean(QString::fromLatin1(key)).value_or(true);
}

void SettingsView::store(const char* key, bool on)
{
    // A failed write is only logged; changed() still goes out, so the switch is drawn from what
    // the defaults return.
    if (!services_.config.defaults().set(QString::fromLatin1(key), on))
        std::fprintf(stderr, "[ajustes] no se pudo guardar %s\n", key);
    Q_EMIT changed();
}

} // namespace tallomar
