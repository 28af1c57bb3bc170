#include "tools/standin/AccountBackend.h"
#include "tools/standin/DashboardPages.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"
#include "tools/standin/TelemetryBackend.h"
#include "tools/standin/UpdateBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>
#include <cstdio>

namespace {

// Leaves `out` alone when the option is absent, so the caller's default stands. Text that is no
// whole number, such as "1.5", fails through `ok`; "0" and "-5" parse but fail the range test.
bool readCount(const QCommandLineParser& parser, const QString& name, qint64& out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    out = parser.value(name).toLongLong(&ok);
    return ok && out > 0;
}

// Where the app's telemetry build settings can point to reach this server.
void printTelemetrySettings(const standin::Server& server, const standin::TelemetryBackend& telemetry)
{
    QUrl dsn = server.baseUrl();
    dsn.setUserName(telemetry.reportKey());
    // The project is the last path segment, added to whatever path the base has: "/base" becomes
    // "/base/1". Any project would do, since the report route has a wildcard there.
    dsn.setPath(dsn.path() + "/1");
    std::printf("analytics endpoint: %s\n", qPrintable(server.baseUrl().toString()));
    std::printf("analytics project key: %s\n", qPrintable(telemetry.projectKey()));
    std::printf("error DSN: %s\n", qPrintable(dsn.toString()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tallomar-standin");

    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in account and earnings server on loopback.");
    parser.addHelpOption();
    parser.addOption({"port", "Port to listen on (0 picks a free one).", "port", "8787"});
    parser.addOption({"device-token", "A device token to accept (repeatable).", "token"});
    parser.addOption({"ping-seconds", "Seconds between pings.", "seconds"});
    parser.addOption({"impression-seconds", "Eligible seconds per impression.", "seconds"});
    parser.addOption({"project-key", "Analytics project key to accept.", "key", "standin-project-key"});
    parser.addOption({"report-key", "Error-report key to accept (32 lower-case hex digits).", "key",
                      "0123456789abcdef0123456789abcdef"});
    parser.addOption({"updates", "Folder whose files (a feed and archives from the release tool) are served at updates/<name>.",
                      "folder"});
    parser.process(app);

    bool portOk = false;
    // Unreadable text also gives 0, which is a valid request for a free port, so `portOk` has to
    // tell them apart. The upper bound matters for the later cast to quint16, where 65536 would
    // wrap to 0.
    const uint port = parser.value("port").toUInt(&portOk);
    qint64 pingSeconds = 60;
    qint64 impressionSeconds = 60;
    if (!portOk || port > 65535 || !readCount(parser, "ping-seconds", pingSeconds)
        || !readCount(parser, "impression-seconds", impressionSeconds)) {
        std::fprintf(stderr, "tallomar-standin: a port and positive whole numbers of seconds are expected\n");
        return 2;
    }
    const QString projectKey = parser.value("project-key");
    const QString reportKey = parser.value("report-key");
    static const QRegularExpression reportKeyForm("^[0-9a-f]{32}$");
    // Refused at startup because an empty project key would make the telemetry backend answer
    // every batch with 401.
    if (projectKey.isEmpty() || !reportKeyForm.match(reportKey).hasMatch()) {
        std::fprintf(stderr, "tallomar-standin: a project key and a report key of 32 lower-case hex digits are expected\n");
        return 2;
    }

    standin::Server server;
    auto& session = server.add<standin::SessionBackend>();
    auto& accounts = server.add<standin::AccountBackend>();
    // A device registered with the account backend can use sessions at once, and what its pings
    // earn flows back to the account below. Both lambdas hold references, so the two backends must
    // live as long as these callbacks can be called.
    accounts.onDeviceRegistered = [&session](const QString& token) { session.addDeviceToken(token); };
    session.onCredited = [&accounts](const QString& token, qint64 impressions, qint64 micros) {
        accounts.credit(token, impressions, micros, QTimeZone::systemTimeZone());
    };
    server.add<standin::EventsBackend>();
    server.add<standin::DashboardPages>(accounts);
    session.setPingSeconds(pingSeconds);
    session.setImpressionSeconds(impressionSeconds);
    QStringList tokens = parser.values("device-token");
    // The fallback applies only when no token is given; one explicit token replaces it. The notice
    // goes to stderr, which keeps stdout for the addresses.
    if (tokens.isEmpty()) {
        tokens << "standin-device-token";
        std::fprintf(stderr, "no --device-token given: accepting \"standin-device-token\"\n");
    }
    for (const auto& token : tokens)
        session.addDeviceToken(token);
    const auto& telemetry = server.add<standin::TelemetryBackend>(projectKey, reportKey);
    server.add<standin::UpdateBackend>(parser.value("updates"));

    if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
        std::fprintf(stderr, "tallomar-standin: cannot listen on port %u\n", port);
        return 1;
    }
    // Printed after listening, since port 0 is only settled then.
    std::printf("%s\n", qPrintable(server.baseUrl().toString()));
    printTelemetrySettings(server, telemetry);
    if (parser.isSet("updates"))
        std::printf("update feed: %s/updates/feed.json\n", qPrintable(server.baseUrl().toString()));
    // Stdout is usually buffered in full when piped, and exec() blocks; without the flush a
    // program waiting for the address might not see it.
    std::fflush(stdout);
    return app.exec();
}
