/*
 * Checks how telemetry drives an analytics client and an error reporter, using recording fakes and
 * hand-moved time. Small rules come first, tested without the fixture: when a user change resets
 * or identifies, when the hourly gate opens, which environment an address gives, and how text is
 * scrubbed. The fixture tests then start a Telemetry over the fakes and compare the recorded call
 * lists, where order matters as much as content. User, gate and client state carry over between
 * the steps of a test, so its lines cannot be reordered freely.
 */
#include "platform/Defaults.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/RecordingAnalyticsClient.h"
#include "platform/sim/RecordingErrorReporter.h"
#include "support/TestConfig.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/Telemetry.h"
#include "tallomar/core/TelemetryEnvironment.h"
#include "tallomar/core/UserTransition.h"

#include <gtest/gtest.h>

using namespace tallomar;
using platform::ErrorEvent;
using std::nullopt;
using Opt = std::optional<QString>;

namespace {

// The config, defaults and environment used below come from the TestConfig base, which is built
// before these members. Declaration order matters as well: the scheduler refers to the clock, and
// telemetry stands last so that it is destroyed first, while the clients and scheduler it was
// given still exist.
struct TelemetryFixture : ::testing::Test, testing_support::TestConfig {
    TelemetryFixture() : TestConfig("2.3.0") {}
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::RecordingAnalyticsClient analytics;
    platform::sim::RecordingErrorReporter errors;
    TelemetryKeys keys{"k7", QUrl("https://events.example.org"),
                       "https://0123456789abcdef0123456789abcdef@reports.example.org/42"};
    std::unique_ptr<Telemetry> telemetry;

    // Clears only the call logs, so a test sees just what follows start(). The options and super
    // properties recorded during start() stay readable, and several tests rely on that. Changes to
    // keys or defaults that should apply at start belong before this call.
    Telemetry& started()
    {
        telemetry = std::make_unique<Telemetry>(config, analytics, errors, scheduler, keys);
        telemetry->start();
        analytics.calls.clear();
        errors.calls.clear();
        return *telemetry;
    }
    // Times for appIsActive() are counted from a fixed 09:00 UTC, apart from the clock member, so
    // at(3610) is 10:00:10. Going through milliseconds keeps fractions of a second.
    QDateTime at(double seconds) const
    {
        return QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).addMSecs(qint64(seconds * 1000));
    }
};

nlohmann::json superProperties(const char* environment)
{
    return {{"surface", "mac_app"}, {"environment", environment}, {"app_version", "2.3.0"}};
}

} // namespace

TEST(UserTransition, Table)
{
    struct Row {
        Opt previous, next, persisted;
        bool reset;
        Opt identify;
    };
    // The persisted column is the id the analytics client already holds. Leaving a user resets
    // whatever that id is, and an unchanged user does nothing even when the client holds "anon".
    // For a first user the id decides: none or the same one needs no reset, while a different one,
    // such as "anon" before "u1", is reset so that the two are not joined.
    const std::vector<Row> rows{
        {"u1", nullopt, "u1", true, nullopt},
        {"u1", "u1", "anon", false, nullopt},
        {"u1", "u2", "u1", true, "u2"},
        {nullopt, nullopt, "anon", false, nullopt},
        {nullopt, "u1", nullopt, false, "u1"},
        {nullopt, "u1", "u1", false, "u1"},
        {nullopt, "u1", "anon", true, "u1"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UserTransition t(rows[i].previous, rows[i].next, rows[i].persisted);
        EXPECT_EQ(t.reset, rows[i].reset) << "row " << i;
        EXPECT_EQ(t.identify, rows[i].identify) << "row " << i;
    }
}

TEST(ActiveGate, OpensOncePerIntervalAndReArmsWhenTheClockGoesBack)
{
    platform::sim::ManualClock clock;
    ActiveGate gate;
    // A gate that has never opened lets the first call through without waiting an interval.
    EXPECT_TRUE(gate.shouldEmit(clock.now()));
    clock.advance(3599);
    EXPECT_FALSE(gate.shouldEmit(clock.now())) << "one second short";
    clock.advance(1);
    EXPECT_TRUE(gate.shouldEmit(clock.now())) << "exactly the interval";
    clock.advance(10);
    EXPECT_FALSE(gate.shouldEmit(clock.now()));

    // With T as the first emission, the last one was at T+3600 and the clock now goes from T+3610
    // to T-3590. Without a re-arm the gate would stay shut until T+7200, which is 10790 s away.
    // The refused call itself starts a new interval at T-3590, so the wait is 3600 s.
    clock.setNow(clock.now().addSecs(-7200));
    EXPECT_FALSE(gate.shouldEmit(clock.now())) << "clock set back";
    clock.advance(3599);
    EXPECT_FALSE(gate.shouldEmit(clock.now())) << "counts from the re-arm";
    clock.advance(1);
    EXPECT_TRUE(gate.shouldEmit(clock.now()));
}

TEST(TelemetryEnvironment, Table)
{
    const std::vector<std::pair<QUrl, QString>> cases{
        {QUrl(), "development"},
        {QUrl("file:///srv/api"), "development"},
        {QUrl("http://LOCALHOST:8787/v1"), "development"},
        {QUrl("http://127.0.0.1:8787/v1"), "development"},
        {QUrl("http://[::1]:8787/v1"), "development"},
        {QUrl("https://api.tallomar.app/v1"), "production"},
        {QUrl("https://localhost.example.org/v1"), "production"},
        {QUrl("http://127.0.0.2/v1"), "production"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(TelemetryEnvironment::current(url), expected) << url.toString().toStdString();
}

TEST(Telemetry, StripQuery)
{
    // The cut falls at whichever of "?" and "#" comes first, so "a#c?d" loses everything from the
    // "#". A missing value stays missing, whereas "?only" leaves an empty string that is still
    // present.
    const std::vector<std::pair<Opt, Opt>> cases{
        {nullopt, nullopt},
        {"https://x.org/a?b=1#c", "https://x.org/a"},
        {"https://x.org/a#c?d", "https://x.org/a"},
        {"https://x.org/a", "https://x.org/a"},
        {"?only", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(stripQuery(in), out) << in.value_or("none").toStdString();
}

TEST(Telemetry, ScrubbedPath)
{
    // Home folders are replaced wherever they occur in a text, including after a quote, and the
    // rest of the path is kept for diagnosis. "/root" counts only as a whole component at the
    // beginning of a path, which is why "/rootfs" and "/srv/root" pass unchanged.
    const std::vector<std::pair<QString, QString>> cases{
        {"/Users/ana/Library/tallomar/x.json", "/Users/~/Library/tallomar/x.json"},
        {"/Users/ana", "/Users/~"},
        {"/home/bob/.local/share/tallomar", "/home/~/.local/share/tallomar"},
        {"/root/.cache/x", "/~/.cache/x"},
        {"/root", "/~"},
        {"cannot open '/root/a' or /home/bob/b", "cannot open '/~/a' or /home/~/b"},
        {"/rootfs/bin/x", "/rootfs/bin/x"},
        {"/srv/root/x", "/srv/root/x"},
        {"/usr/lib/libQt6Core.so.6", "/usr/lib/libQt6Core.so.6"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Telemetry::scrubbedPath(in), out) << in.toStdString();
}

TEST_F(TelemetryFixture, StartConfiguresBothClients)
{
    telemetry = std::make_unique<Telemetry>(config, analytics, errors, scheduler, keys);
    telemetry->start();

    // QStringList equality includes order, so this also requires setup to come before register.
    EXPECT_EQ(analytics.calls, QStringList({"setup", "register"}));
    ASSERT_TRUE(analytics.options);
    EXPECT_EQ(analytics.options->projectKey, "k7");
    EXPECT_EQ(analytics.options->endpoint, keys.analyticsEndpoint);
    EXPECT_TRUE(analytics.options->personProfilesForIdentifiedOnly);
    EXPECT_FALSE(analytics.options->geolocateByIP);
    EXPECT_EQ(analytics.superProperties, superProperties("production"));

    EXPECT_EQ(errors.calls, QStringList({"start"}));
    EXPECT_EQ(errors.options.dsn, keys.errorReportingDsn);
    EXPECT_EQ(errors.options.environment, "production");
    EXPECT_EQ(errors.options.release, "2.3.0");
    EXPECT_TRUE(errors.options.reportUncaughtExceptions);
    // Tests only that a hook is installed; what it does to an event is covered further down.
    EXPECT_TRUE(errors.options.beforeSend);
    EXPECT_TRUE(telemetry->analyticsOn());
    EXPECT_TRUE(telemetry->errorReportsOn());
}

TEST_F(TelemetryFixture, LocalApiGivesDevelopmentToBoth)
{
    ASSERT_TRUE(defaults.set("apiBaseURL", QString("http://LocalHost:8787/v1")));
    started();
    EXPECT_EQ(telemetry->environment(), "development");
    EXPECT_EQ(analytics.superProperties, superProperties("development"));
    EXPECT_EQ(errors.options.environment, "development");
}

TEST_F(TelemetryFixture, EmptyKeyLeavesAnalyticsAloneButErrorsFollowTheUser)
{
    // The key is cleared before started() builds the Telemetry. From then on neither a user change
    // nor an active report may reach the analytics client, while the error reporter still learns
    // the user.
    keys.analyticsProjectKey.clear();
    started();
    EXPECT_FALSE(telemetry->analyticsOn());
    EXPECT_FALSE(analytics.options);

    telemetry->setUser("u1");
    telemetry->appIsActive(at(0));
    EXPECT_TRUE(analytics.calls.isEmpty());
    EXPECT_EQ(errors.calls, QStringList({"setUser u1"}));
}

TEST_F(TelemetryFixture, SetUserSequence)
{
    started();
    struct Step {
        Opt id;
        QStringList analyticsCalls;
        QStringList errorCalls;
    };
    // Each row starts from the user left by the row before, so the order is part of the test.
    // Every reset is followed by a register, which puts the super properties back before any
    // identify; the check of superProperties after each step guards that.
    const std::vector<Step> steps{
        {nullopt, {}, {}},                                                   // no account at launch
        {"u1", {"reset", "register", "identify u1"}, {"setUser u1"}},       // anonymous id held before
        {"u1", {}, {}},                                                      // account refresh
        {nullopt, {"reset", "register"}, {"setUser none"}},                  // sign-out
        {"u1", {"reset", "register", "identify u1"}, {"setUser u1"}},
        {"u2", {"reset", "register", "identify u2"}, {"setUser u2"}},        // another user
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        analytics.calls.clear();
        errors.calls.clear();
        telemetry->setUser(steps[i].id);
        EXPECT_EQ(analytics.calls, steps[i].analyticsCalls) << "step " << i;
        EXPECT_EQ(errors.calls, steps[i].errorCalls) << "step " << i;
        EXPECT_EQ(analytics.superProperties, superProperties("production")) << "step " << i;
    }
}

TEST_F(TelemetryFixture, FirstUserAlreadyHeldByTheClientIsOnlyIdentified)
{
    // Gives the client a persisted id from an earlier run. started() clears the log, so this call
    // is not counted below, and with the ids equal no reset may appear.
    analytics.identify("u1");
    started();
    telemetry->setUser("u1");
    EXPECT_EQ(analytics.calls, QStringList({"identify u1"}));
    EXPECT_EQ(errors.calls, QStringList({"setUser u1"}));
}

TEST_F(TelemetryFixture, ActiveEventFollowsTheGateOfTheIdentifiedUser)
{
    started();
    // Without a user nothing is sent and the gate must not be used up: otherwise the report at 10
    // s, well within the hour, would be held back.
    telemetry->appIsActive(at(0));
    EXPECT_TRUE(analytics.captured.empty()) << "no user";

    telemetry->setUser("u1");
    telemetry->appIsActive(at(10));
    telemetry->appIsActive(at(11));
    ASSERT_EQ(analytics.captured.size(), 1u);
    EXPECT_EQ(analytics.captured[0].event, "mac_app_active");
    EXPECT_EQ(analytics.captured[0].distinctId, "u1");
    EXPECT_EQ(analytics.captured[0].properties, superProperties("production"));

    telemetry->setUser(nullopt);
    telemetry->setUser("u1"); // same user again: the hourly rhythm holds
    // The hour runs from the event at 10 s. 3609 is 3599 s later and stays silent; 3610 is exactly
    // 3600 s later and is sent. Signing out and back in as the same user must not restart it.
    telemetry->appIsActive(at(3609));
    EXPECT_EQ(analytics.captured.size(), 1u);
    telemetry->appIsActive(at(3610));
    EXPECT_EQ(analytics.captured.size(), 2u);

    telemetry->setUser("u2"); // a new user is reported at once
    // Only 10 s after the previous event, so this passes only if the gate is tied to the user.
    telemetry->appIsActive(at(3620));
    ASSERT_EQ(analytics.captured.size(), 3u);
    EXPECT_EQ(analytics.captured[2].distinctId, "u2");
}

TEST_F(TelemetryFixture, BeforeSendStripsQueriesAndScrubsHomeFolders)
{
    started();
    const auto frame = [](const char* file, const char* package) {
        return ErrorEvent::Frame{QString("f"), QString(file), QString(package), 0x10};
    };
    // Puts a home path in each place the hook has to clean and an empty optional next to most of
    // them, so the hook must test each value before rewriting it. System library paths are mixed
    // in to show that they survive.
    ErrorEvent event;
    event.eventId = "e1";
    event.request = ErrorEvent::Request{QString("https://api.example.org/v1/me?code=9#top"), QString("code=9")};
    event.exceptions = {{"E", QString("cannot write /home/bob/.local/share/tallomar/earnings.json"), 1, "handled",
                         ErrorEvent::StackTrace{{frame("/Users/ana/src/a.cpp", "/home/bob/tallomar/tallomar")}}},
                        {"F", nullopt, nullopt, "handled", nullopt}};
    event.threads = {{"1", ErrorEvent::StackTrace{{frame("/root/src/b.cpp", "/usr/lib/libc.so.6")}}}, {"2", nullopt}};
    event.stackTrace = ErrorEvent::StackTrace{{ErrorEvent::Frame{}, frame("/home/bob/c.cpp", "/root/d")}};
    event.debugImages = {{QString("/home/bob/tallomar/tallomar"), 0x1000}, {nullopt, nullopt}};
    event.breadcrumbs = {{QDateTime(), "warning", "[inicio] no se pudo leer /Users/ana/x"}};

    // The hook edits the event in place, so the checks below read the same object.
    errors.options.beforeSend(event);

    EXPECT_EQ(event.request->url, QString("https://api.example.org/v1/me"));
    // The query is removed, not blanked: the optional itself must be empty.
    EXPECT_EQ(event.request->queryString, nullopt);
    EXPECT_EQ(event.exceptions[0].value, QString("cannot write /home/~/.local/share/tallomar/earnings.json"));
    EXPECT_EQ(event.exceptions[0].stackTrace->frames[0].fileName, QString("/Users/~/src/a.cpp"));
    EXPECT_EQ(event.exceptions[0].stackTrace->frames[0].package, QString("/home/~/tallomar/tallomar"));
    EXPECT_EQ(event.exceptions[1].value, nullopt);
    EXPECT_FALSE(event.exceptions[1].stackTrace);
    EXPECT_EQ(event.threads[0].stackTrace->frames[0].fileName, QString("/~/src/b.cpp"));
    EXPECT_EQ(event.threads[0].stackTrace->frames[0].package, QString("/usr/lib/libc.so.6"));
    EXPECT_EQ(event.stackTrace->frames[0].fileName, nullopt);
    EXPECT_EQ(event.stackTrace->frames[1].fileName, QString("/home/~/c.cpp"));
    EXPECT_EQ(event.stackTrace->frames[1].package, QString("/~/d"));
    EXPECT_EQ(event.debugImages[0].codeFile, QString("/home/~/tallomar/tallomar"));
    EXPECT_EQ(event.debugImages[1].codeFile, nullopt);
    EXPECT_EQ(event.breadcrumbs[0].message, "[inicio] no se pudo leer /Users/~/x");

    // An event without a request must come through without being given one.
    ErrorEvent plain;
    plain.eventId = "e2";
    errors.options.beforeSend(plain);
    EXPECT_FALSE(plain.request);
}

TEST_F(TelemetryFixture, TestErrorSwitch)
{
    // Sets the variable before building a fresh Telemetry, so that start() meets the new value.
    // The log is cleared each time, and the returned list covers this one start.
    const auto callsAfterStart = [&](const char* value) {
        environment.set("TALLOMAR_TEST_ERROR", value);
        errors.calls.clear();
        telemetry = std::make_unique<Telemetry>(config, analytics, errors, scheduler, keys);
        telemetry->start();
        return errors.calls;
    };
    EXPECT_EQ(callsAfterStart("handled"),
              QStringList({"start", "captureError app.tallomar.desktop.test 1 Error de prueba (handled)"}));
    // The value is matched exactly: another case, "1" or an empty value raises nothing now and
    // leaves nothing scheduled for later.
    for (const char* other : {"Handled", "1", ""}) {
        EXPECT_EQ(callsAfterStart(other), QStringList({"start"})) << other;
        EXPECT_EQ(scheduler.activeCount(), 0) << other;
    }

    EXPECT_EQ(callsAfterStart("crash"), QStringList({"start"}));
    EXPECT_EQ(scheduler.activeCount(), 1) << "raised from the main loop, not inside start()";
    try {
        // The exception has to travel out of the scheduled task through runDue(). The failure line
        // after it is reached only when nothing was thrown; a type other than runtime_error
        // escapes the catch and fails the test as well.
        scheduler.runDue();
        ADD_FAILURE() << "no exception raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Excepción de prueba (crash)");
    }
}
