#pragma once

#include "platform/ErrorEvent.h"
#include "platform/Timer.h"
#include "tallomar/core/ActiveGate.h"
#include "tallomar/core/TelemetryKeys.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace platform {
class AnalyticsClient;
class ErrorReporter;
class Scheduler;
} // namespace platform

namespace tallomar {

class Config;

// The text up to its first "?" or "#"; none stays none.
std::optional<QString> stripQuery(const std::optional<QString>& url);

// The one front to product analytics and error reporting. Created once by the composition
// root; every call comes on the main thread.
class Telemetry {
public:
    static constexpr double activeInterval = 3600;

    Telemetry(const Config& config, platform::AnalyticsClient& analytics, platform::ErrorReporter& errors,
              platform::Scheduler& scheduler, TelemetryKeys keys);

    void start();
    // The account's user identifier each time the account is published; none when signed out.
    void setUser(const std::optional<QString>& id);
    // Every eligible second.
    void appIsActive(const QDateTime& now);

    // The hook the error reporter runs on every report.
    static void beforeSend(platform::ErrorEvent& event);
    // Home-folder names go: "/Users/<name>" and "/home/<name>" keep their parent, "/root" is "/~".
    static void scrubPaths(platform::ErrorEvent& event);
    static QString scrubbedPath(const QString& text);

    const QString& environment() const { return environment_; }
    bool analyticsOn() const { return analyticsOn_; }
    bool errorReportsOn() const { return errorReportsOn_; }

private:
    void registerSuperProperties();
    void runTestErrorIfRequested();

    const Config& config_;
    platform::AnalyticsClient& analytics_;
    platform::ErrorReporter& errors_;
    platform::Scheduler& scheduler_;
    TelemetryKeys keys_;

    ActiveGate activeGate_{activeInterval, std::nullopt};
    std::optional<QString> currentUserID_;
    std::optional<QString> gateUserID_;
    bool analyticsOn_ = false;
    bool errorReportsOn_ = false;
    QString environment_ = "development";
    platform::TimerHandle testCrash_;
};

} // namespace tallomar
