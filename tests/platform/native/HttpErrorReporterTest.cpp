#include "platform/StoredFile.h"
#include "platform/native/HttpErrorReporter.h"
#include "platform/sim/ManualClock.h"
#include "tools/standin/Server.h"
#include "tools/standin/TelemetryBackend.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using platform::ErrorReporterOptions;
using platform::native::HttpErrorReporter;

namespace {

const QString publicKey = "0123456789abcdef0123456789abcdef";

struct ReporterFixture : ::testing::Test {
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it.
    QString reports = dir.filePath("reports");
    QNetworkAccessManager network;
    platform::sim::ManualClock clock;
    standin::Server server{""};
    standin::TelemetryBackend& backend = server.add<standin::TelemetryBackend>(QString(), publicKey);

    // The port is known only once the server listens, and options() puts it into the address.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Without a DSN the reporter has nowhere to send to, so reports stay on disk where a test can
    // count them. With one, the user part comes back as the x-report-key header and the 42 as part
    // of the path api/42/reports.
    ErrorReporterOptions options(bool withDsn) const
    {
        ErrorReporterOptions options;
        if (withDsn)
            options.dsn = QString("http://%1@127.0.0.1:%2/42").arg(publicKey).arg(server.port());
        options.environment = "development";
        options.release = "2.3.0";
        // The prefix shows how often the hook ran: a second run would give "hooked: hooked: ...".
        options.beforeSend = [](platform::ErrorEvent& event) {
            for (auto& exception : event.exceptions)
                exception.value = "hooked: " + exception.value.value_or("");
        };
        return options;
    }
    // The pattern leaves out names such as "x.json.unreadable-1", so a report set aside does not
    // count as waiting.
    QStringList stored() const { return QDir(reports).entryList({"*.json"}, QDir::Files); }
    // Counts each request since the server started, refused ones included, and runs the event loop
    // while it waits.
    bool arrived(qsizetype count)
    {
        return QTest::qWaitFor([&] { return server.requests().size() >= count; }, 5000);
    }
    bool settled() // every answer seen by the reporter
    {
        // Also true at once when nothing was ever stored, so it proves a delivery only after
        // arrived().
        return QTest::qWaitFor([&] { return stored().isEmpty(); }, 5000);
    }
};

} // namespace

TEST_F(ReporterFixture, ReportsWaitOnDiskUntilAnEndpointTakesThem)
{
    {
        HttpErrorReporter offline(network, clock, reports);
        offline.start(options(false));
        offline.setUser("u1");
        // Logged after start() and before the error, so that it ends up as the last breadcrumb of
        // the report.
        qWarning("[inicio] no se pudo leer el perfil");
        offline.captureError("app.tallomar.desktop.test", 7, "Error de prueba (handled)");
    }
    ASSERT_EQ(stored().size(), 1);

    server.script("api/42/reports", {.status = 500});
    {
        // The spy is set up before the reporter starts, so the answer cannot slip past it.
        QSignalSpy answered(&network, &QNetworkAccessManager::finished);
        HttpErrorReporter failing(network, clock, reports);
        failing.start(options(true));
        ASSERT_TRUE(answered.wait(5000));
    }
    EXPECT_EQ(stored().size(), 1) << "a refused report is kept";

    server.clearScript("api/42/reports");
    HttpErrorReporter online(network, clock, reports);
    online.start(options(true));
    // Two requests, the refused one and this one, but a single report at the backend: the scripted
    // 500 never got that far.
    ASSERT_TRUE(arrived(2));
    ASSERT_TRUE(settled());

    const auto& request = server.requests()[1];
    EXPECT_EQ(request.path, "/api/42/reports");
    EXPECT_EQ(request.header("x-report-key"), publicKey.toUtf8());
    ASSERT_EQ(backend.reports().size(), 1u);
    const auto body = backend.reports()[0];
    EXPECT_EQ(body["level"], "error");
    EXPECT_EQ(body["environment"], "development");
    EXPECT_EQ(body["release"], "2.3.0");
    EXPECT_EQ(body["user"]["id"], "u1");
    // This is the manual clock's time, which no test moves, so the text is fixed.
    EXPECT_EQ(body["timestamp"], "2026-03-02T09:00:00.000Z");
    const auto& exception = body["exceptions"][0];
    EXPECT_EQ(exception["type"], "app.tallomar.desktop.test");
    EXPECT_EQ(exception["code"], 7);
    EXPECT_EQ(exception["value"], "hooked: Error de prueba (handled)") << "the hook runs once, before storing";
    EXPECT_EQ(exception["mechanism"], "handled");
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
    EXPECT_FALSE(body["debug_images"].empty());
    EXPECT_EQ(body["breadcrumbs"].back()["message"], "[inicio] no se pudo leer el perfil");
}

TEST_F(ReporterFixture, AFatalSignalIsReportedAtTheNextStart)
{
    {
        HttpErrorReporter crashing(network, clock, reports);
        crashing.start(options(false));
        crashing.setUser("u9");
        // The signal is raised in a child process, so only that one dies. What it leaves in the
        // shared folder is what the next reporter finds.
        EXPECT_DEATH(std::raise(SIGSEGV), "");
    }
    HttpErrorReporter next(network, clock, reports);
    next.start(options(true));
    ASSERT_TRUE(arrived(1));
    ASSERT_EQ(backend.reports().size(), 1u);
    const auto body = backend.reports()[0];
    EXPECT_EQ(body["level"], "fatal");
    EXPECT_EQ(body["user"]["id"], "u9");
    EXPECT_EQ(body["release"], "2.3.0");
    EXPECT_EQ(body["exceptions"][0]["type"], "SIGSEGV");
    EXPECT_EQ(body["exceptions"][0]["mechanism"], "signal");
    EXPECT_EQ(body["exceptions"][0]["value"], "hooked: Fatal signal");
    // The time of a crash is checked for its form only.
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(body["timestamp"]), Qt::ISODateWithMs).isValid());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(QFile::exists(next.crashReportPath()));
}

// The event id names the stored file, so an id with path parts could write outside the folder.
// Just 32 hexadecimal digits pass, in either case; the last two rows have 31 digits, and 32
// characters ending in a "g".
TEST_F(ReporterFixture, ACrashReportBecomesAFileOnlyUnderItsOwnHexadecimalId)
{
    struct Case {
        const char* eventId;
        bool kept;
    };
    const Case cases[] = {
        {"0123456789abcdef0123456789ABCDEF", true},
        {"../x", false},
        {"../../0123456789abcdef0123456789abcdef", false},
        {"0123456789abcdef0123456789abcde", false},
        {"0123456789abcdef0123456789abcdeg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventId);
        QDir(reports).removeRecursively();
        // This is where the id "../x" would land if it were used as a name, so a leftover must not
        // spoil the next row.
        QDir(dir.path()).remove("x.json");
        ASSERT_TRUE(QDir().mkpath(reports));
        HttpErrorReporter reporter(network, clock, reports);
        {
            // The inner block closes the file, and so writes it out, before start() reads it.
            QFile crash(reporter.crashReportPath());
            ASSERT_TRUE(crash.open(QIODevice::WriteOnly));
            crash.write(QByteArray::fromStdString(nlohmann::json{{"event_id", c.eventId}, {"level", "fatal"}}.dump()));
        }
        reporter.start(options(false));
        EXPECT_EQ(stored(), c.kept ? QStringList{QString(c.eventId) + ".json"} : QStringList{});
        // Lists files only, so the reports folder itself does not show up; a file here would have
        // escaped from it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
        // The crash report goes even when its id is refused, so it does not come back at each
        // start.
        EXPECT_FALSE(QFile::exists(reporter.crashReportPath()));
    }
}

TEST_F(ReporterFixture, AReportFarLargerThanAnyWrittenIsKeptAsideUnsent)
{
    {
        HttpErrorReporter offline(network, clock, reports);
        offline.start(options(false));
        offline.captureError("app.tallomar.desktop.test", 1, "Error de prueba (handled)");
    }
    const QString oversized = reports + "/0123456789abcdef0123456789abcdef.json";
    {
        QFile file(oversized);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Well-formed JSON of maxBytes + 11 bytes, so its size is the only reason to turn it down.
        file.write("{\"note\":\"" + QByteArray(platform::StoredFile::maxBytes, 'x') + "\"}");
    }
    HttpErrorReporter online(network, clock, reports);
    online.start(options(true));
    ASSERT_TRUE(arrived(1));
    ASSERT_TRUE(settled());
    // The small report went out alone; the large one was neither sent nor deleted.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(QDir(reports).entryList({"0123456789abcdef0123456789abcdef.json.unreadable-*"}, QDir::Files).size(), 1);
}
