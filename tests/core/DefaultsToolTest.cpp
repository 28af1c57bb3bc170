/*
 * Runs the defaults command-line tool as a separate process and reads its file back through
 * platform::Defaults, so both must agree on place, format and types. The exit codes are part of
 * what is checked: 0 for success, 1 for a key that is not there and 2 for wrong usage.
 */
#include "platform/Defaults.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

struct DefaultsTool : ::testing::Test {
    QTemporaryDir config;

    // The child inherits the whole environment except XDG_CONFIG_HOME, which points at the
    // temporary folder and keeps the run away from the user's own settings. A crash gives -1,
    // which none of the tests expects.
    ToolRun run(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        process.setProcessEnvironment(env);
        process.start(TALLOMAR_DEFAULTS_TOOL, args);
        process.waitForFinished();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }
    // Opened anew at each call, so that it shows what the last run of the tool left in the file.
    platform::Defaults stored() { return platform::Defaults(config.filePath("tallomar/defaults.json")); }
};

} // namespace

TEST_F(DefaultsTool, WritesReadsAndDeletesTypedValues)
{
    EXPECT_EQ(run({"write", "apiBaseURL", "-string", "http://127.0.0.1:8787/v1"}).exitCode, 0);
    EXPECT_EQ(run({"write", "payoutNoticeEnabled", "-bool", "false"}).exitCode, 0);
    // The value starts with a dash and must still be taken as a number, not as an option.
    EXPECT_EQ(run({"write", "launchCount", "-int", "-3"}).exitCode, 0);
    EXPECT_EQ(run({"write", "sessionExpiryNoticeFor", "-float", "1.5"}).exitCode, 0);
    EXPECT_EQ(run({"write", "macSessionExpiresAt", "-date", "2026-05-01T12:30:00+02:00"}).exitCode, 0);
    EXPECT_EQ(run({"write", "blob", "-data", "00ff"}).exitCode, 0);

    auto defaults = stored();
    EXPECT_EQ(defaults.string("apiBaseURL"), QString("http://127.0.0.1:8787/v1"));
    EXPECT_EQ(defaults.boolean("payoutNoticeEnabled"), false);
    EXPECT_EQ(defaults.integer("launchCount"), -3);
    EXPECT_EQ(defaults.real("sessionExpiryNoticeFor"), 1.5);
    // 12:30 at +02:00 is 10:30 UTC; the tool prints the same moment with a "Z".
    EXPECT_EQ(defaults.date("macSessionExpiresAt"), QDateTime(QDate(2026, 5, 1), QTime(10, 30), Qt::UTC));
    // The length is given because the first byte is zero and would otherwise end the text at once.
    EXPECT_EQ(defaults.data("blob"), QByteArray("\x00\xff", 2));

    EXPECT_EQ(run({"read", "macSessionExpiresAt"}).out, "2026-05-01T10:30:00Z\n");
    const ToolRun all = run({"read"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_TRUE(all.out.contains("launchCount = -3 (integer)\n")) << all.out.toStdString();
    EXPECT_TRUE(all.out.contains("payoutNoticeEnabled = false (bool)\n")) << all.out.toStdString();

    EXPECT_EQ(run({"delete", "launchCount"}).exitCode, 0);
    EXPECT_EQ(stored().value("launchCount"), std::nullopt);
    EXPECT_EQ(run({"delete", "launchCount"}).exitCode, 1);
    EXPECT_EQ(run({"read", "launchCount"}).exitCode, 1);
}

TEST_F(DefaultsTool, RefusesBadInputWithoutWriting)
{
    // Each row breaks one rule: a date without an offset names no fixed moment, "abc" has half a
    // byte left over, "nan" is no usable number, and "-string" alone lacks its value. The empty
    // row gives no command and the last an unknown one.
    const std::vector<QStringList> bad{
        {},
        {"write", "k", "-bool", "maybe"},
        {"write", "k", "-int", "1.5"},
        {"write", "k", "-float", "nan"},
        {"write", "k", "-date", "2026-05-01T10:30:00"},
        {"write", "k", "-data", "abc"},
        {"write", "k", "-data", "zz"},
        {"write", "k", "-colour", "red"},
        {"write", "k", "-string"},
        {"remove", "k"},
    };
    for (const auto& args : bad) {
        const ToolRun result = run(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty()) << args.join(' ').toStdString();
    }
    // One check after all rows is enough, since any value written by a refused command would still
    // be there.
    EXPECT_TRUE(stored().keys().isEmpty());
}
