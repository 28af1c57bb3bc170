/*
 * Passes user identity, activity and errors on to the analytics and error reporting services.
 * start() settles the environment label, sets analytics up only when there is a project key, and
 * then starts error reporting in either case; until then setUser() merely records the user and
 * appIsActive() sends nothing. Afterwards setUser() turns each change of account into reset and
 * identify calls, and appIsActive() sends its event when activeGate_ lets it. beforeSend() works
 * apart from this state, cutting queries and home-folder names out of a report.
 */
#include "tallomar/core/Telemetry.h"

#include "platform/AnalyticsClient.h"
#include "platform/Environment.h"
#include "platform/ErrorReporter.h"
#include "platform/Scheduler.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/Deployment.h"
#include "tallomar/core/TelemetryEnvironment.h"
#include "tallomar/core/UserTransition.h"

#include <QRegularExpression>
#include <stdexcept>

namespace tallomar {

std::optional<QString> stripQuery(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    static const QRegularExpression queryOrFragment("[?#]");
    const qsizetype cut = url->indexOf(queryOrFragment);
    return cut < 0 ? *url : url->left(cut);
}

Telemetry::Telemetry(const Config& config, platform::AnalyticsClient& analytics, platform::ErrorReporter& errors,
                     platform::Scheduler& scheduler, TelemetryKeys keys)
    : config_(config), analytics_(analytics), errors_(errors), scheduler_(scheduler), keys_(std::move(keys))
{
}

void Telemetry::start()
{
    // Comes first because the super properties and the reporter's options below both read
    // environment_.
    environment_ = TelemetryEnvironment::current(config_.apiBaseURL());
    if (!keys_.analyticsProjectKey.isEmpty()) {
        platform::AnalyticsOptions options;
        options.projectKey = keys_.analyticsProjectKey;
        options.endpoint = keys_.analyticsEndpoint;
        options.personProfilesForIdentifiedOnly = true;
        options.geolocateByIP = false;
        analytics_.setup(options);
        analyticsOn_ = true;
        registerSuperProperties();
    }

    platform::ErrorReporterOptions options;
    options.dsn = keys_.errorReportingDsn;
    options.environment = environment_;
    options.release = config_.appVersion();
    options.reportUncaughtExceptions = true;
    options.beforeSend = &Telemetry::beforeSend;
    errors_.start(options);
    errorReportsOn_ = true;

    // Last, since the test error needs a reporter that is already running.
    runTestErrorIfRequested();
}

void Telemetry::registerSuperProperties()
{
    analytics_.registerSuperProperties({{"surface", "mac_app"},
                                        {"environment", environment_.toStdString()},
                                        {"app_version", config_.appVersion().toStdString()}});
}

void Telemetry::setUser(const std::optional<QString>& id)
{
    // The client is asked for its id only once it is set up; without analytics the transition gets
    // no persisted id.
    const std::optional<QString> persisted = analyticsOn_ ? std::optional(analytics_.distinctId()) : std::nullopt;
    const UserTransition transition(currentUserID_, id, persisted);
    // Assigned after the transition is built, which needs the previous user.
    currentUserID_ = id;

    // Signing out and back in as the same user keeps the hourly rhythm.
    if (transition.identify && gateUserID_ != transition.identify) {
        // gateUserID_ is not cleared on sign-out, so identifying B after A starts a fresh gate
        // even with a signed-out spell in between.
        activeGate_ = ActiveGate{activeInterval, std::nullopt};
        gateUserID_ = transition.identify;
    }
    if (transition.reset && analyticsOn_) {
        analytics_.reset();
        // Registered again so that events after the reset still carry the surface, environment and
        // version.
        registerSuperProperties();
    }
    // Follows the reset; the other way round, the reset would drop the new identity.
    if (transition.identify && analyticsOn_)
        analytics_.identify(*transition.identify);
    // Passes `id` rather than the transition's value, so a sign-out hands the reporter none.
    if (errorReportsOn_ && (transition.reset || transition.identify))
        errors_.setUser(id);
}

void Telemetry::appIsActive(const QDateTime& now)
{
    if (!analyticsOn_ || !currentUserID_)
        return;
    // The gate is consulted only when an event could be sent, so calls without analytics or a user
    // leave it untouched.
    if (activeGate_.shouldEmit(now))
        analytics_.capture("mac_app_active");
}

void Telemetry::runTestErrorIfRequested()
{
    const auto request = config_.environment().value("TALLOMAR_TEST_ERROR");
    if (request == QString("handled")) {
        errors_.captureError(QString(deployment::appIdentifier) + ".test", 1, "Error de prueba (handled)");
    } else if (request == QString("crash")) {
        // The handle is kept in a member because destroying it would drop the pending closure.
        testCrash_ = scheduler_.after(0, [] { throw std::runtime_error("Excepción de prueba (crash)"); });
    }
}

void Telemetry::beforeSend(platform::ErrorEvent& event)
{
    if (event.request) {
        // A query can sit in its own field or inside the URL, so both are dealt with.
        event.request->queryString.reset();
        event.request->url = stripQuery(event.request->url);
    }
    scrubPaths(event);
}

QString Telemetry::scrubbedPath(const QString& text)
{
    static const QRegularExpression macHome("/Users/[^/\\s]+");
    static const QRegularExpression linuxHome("/home/[^/\\s]+");
    // The lookarounds demand a whole path component at the start of a path: "/root/x" becomes
    // "/~/x", while "/rootfs" and "/var/root" stay as they are.
    static const QRegularExpression rootHome("(?<![\\w.~-])/root(?![\\w.~-])");
    QString scrubbed = text;
    scrubbed.replace(macHome, "/Users/~");
    scrubbed.replace(linuxHome, "/home/~");
    scrubbed.replace(rootHome, "/~");
    return scrubbed;
}

namespace {

void scrub(std::optional<QString>& text)
{
    if (text)
        *text = Telemetry::scrubbedPath(*text);
}

// Rewrites the file name and package of each frame; a trace or a field that is absent stays
// absent.
void scrub(std::optional<platform::ErrorEvent::StackTrace>& trace)
{
    if (!trace)
        return;
    for (auto& frame : trace->frames) {
        scrub(frame.fileName);
        scrub(frame.package);
    }
}

} // namespace

// Stack traces can hang on an exception, a thread or the event itself, so all three places are
// visited. Scrubbing text twice is harmless, as "/Users/~" maps to itself.
void Telemetry::scrubPaths(platform::ErrorEvent& event)
{
    for (auto& exception : event.exceptions) {
        scrub(exception.value);
        scrub(exception.stackTrace);
    }
    for (auto& thread : event.threads)
        scrub(thread.stackTrace);
    scrub(event.stackTrace);
    for (auto& image : event.debugImages)
        scrub(image.codeFile);
    for (auto& crumb : event.breadcrumbs)
        crumb.message = scrubbedPath(crumb.message);
}

} // namespace tallomar
