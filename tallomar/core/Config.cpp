/*
 * Answers questions about settings from three sources: built-in values, the stored defaults and
 * the environment. Values that must not change during a run are worked out together once and then
 * shared, while overrides and switches go back to their source on each call. The defaults and
 * environment are held by reference, so both must outlive this object.
 */
#include "tallomar/core/Config.h"

#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/SecureEndpoint.h"
#include "platform/XdgBaseDirectory.h"
#include "tallomar/core/Deployment.h"

#include <QDir>

namespace tallomar {

Config::Config(platform::Defaults& defaults, const platform::Environment& environment, QString bundleVersion)
    : defaults_(defaults), environment_(environment), bundleVersion_(std::move(bundleVersion))
{
}

const Config::Fixed& Config::fixed() const
{
    // The first caller fills the values and concurrent callers wait for it. Nothing in here may
    // call `fixed()` or a getter built on it, since entering the same flag again would deadlock.
    std::call_once(fixedOnce_, [this] {
        const bool fast = isFastMode();
        fixed_.appVersion = bundleVersion_.isEmpty() ? QString(deployment::fallbackAppVersion) : bundleVersion_;
        // Fast mode is sampled here once; changing the variable later alters `isFastMode()` but
        // not these lengths.
        fixed_.impressionSeconds = fast ? 6.0 : 60.0;
        fixed_.idleThresholdSeconds = fast ? 20.0 : 300.0;
        fixed_.productionAPIBaseURL = QUrl(deployment::apiBaseURL);
        fixed_.productionPanelBaseURL = QUrl(deployment::panelBaseURL);
    });
    return fixed_;
}

QString Config::appVersion() const { return fixed().appVersion; }
double Config::impressionSeconds() const { return fixed().impressionSeconds; }
double Config::idleThresholdSeconds() const { return fixed().idleThresholdSeconds; }
QUrl Config::productionAPIBaseURL() const { return fixed().productionAPIBaseURL; }
QUrl Config::productionPanelBaseURL() const { return fixed().productionPanelBaseURL; }

QUrl Config::apiBaseURL() const { return overriddenURL("apiBaseURL", productionAPIBaseURL()); }
QUrl Config::panelBaseURL() const { return overriddenURL("panelBaseURL", productionPanelBaseURL()); }

QUrl Config::overriddenURL(const QString& key, const QUrl& builtIn) const
{
    const auto stored = defaults_.string(key);
    // An empty stored text counts as no override, so clearing the setting restores the built-in
    // address.
    if (!stored || stored->isEmpty())
        return builtIn;
    // Strict parsing rejects a malformed address instead of repairing it into something the user
    // did not write.
    const QUrl url(*stored, QUrl::StrictMode);
    return platform::isSecureEndpoint(url) ? url : builtIn;
}

QString Config::supportDirectory() const
{
    const QString path = platform::xdgBaseDirectory(environment_, "XDG_DATA_HOME", ".local/share") + "/tallomar";
    QDir().mkpath(path);
    return path;
}

// Only the exact text "1" turns it on; "true" or "yes" does not.
bool Config::isFastMode() const { return environment_.value("TALLOMAR_FAST") == QString("1"); }

// A switch never set counts as on; only a stored false turns it off.
bool Config::switchOn(const QString& key) const { return defaults_.boolean(key).value_or(true); }

bool Config::showOverlayWhenMenuBarHidden() const { return switchOn("showOverlayWhenMenuBarHidden"); }

bool Config::presentationModeEnabled() const { return switchOn("presentationModeEnabled"); }

} // namespace tallomar
