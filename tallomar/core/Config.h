#pragma once

#include <QString>
#include <QUrl>
#include <mutex>
#include <optional>

namespace platform {
class Defaults;
class Environment;
} // namespace platform

namespace tallomar {

// The one place settings are read from. Impression length, idle threshold and the built-in
// bases are fixed at first read; everything else is read again on every call, so a changed
// default or environment takes effect at once.
class Config {
public:
    // `bundleVersion` is the build's version; empty gives the fallback version.
    Config(platform::Defaults& defaults, const platform::Environment& environment, QString bundleVersion);

    QString appVersion() const;
    double impressionSeconds() const;
    double idleThresholdSeconds() const;
    QUrl productionAPIBaseURL() const;
    QUrl productionPanelBaseURL() const;

    // Always a value: an override only when it is safe (platform::isSecureEndpoint), else built-in.
    QUrl apiBaseURL() const;
    QUrl panelBaseURL() const;
    // $XDG_DATA_HOME/tallomar (else ~/.local/share/tallomar), created on every read.
    QString supportDirectory() const;
    bool isFastMode() const;
    bool showOverlayWhenMenuBarHidden() const;
    bool presentationModeEnabled() const;

    platform::Defaults& defaults() const { return defaults_; }
    const platform::Environment& environment() const { return environment_; }

private:
    struct Fixed {
        QString appVersion;
        double impressionSeconds = 0;
        double idleThresholdSeconds = 0;
        QUrl productionAPIBaseURL;
        QUrl productionPanelBaseURL;
    };
    const Fixed& fixed() const;
    QUrl overriddenURL(const QString& key, const QUrl& builtIn) const;
    bool switchOn(const QString& key) const;

    platform::Defaults& defaults_;
    const platform::Environment& environment_;
    QString bundleVersion_;
    mutable std::once_flag fixedOnce_;
    mutable Fixed fixed_;
};

} // namespace tallomar
