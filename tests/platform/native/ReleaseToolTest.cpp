#include "platform/UpdateArchive.h"
#include "platform/UpdateRelease.h"
#include "support/AppFolderManifest.h"
#include "support/SmallFileSystem.h"
#include "support/SyscallTrace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QStringList errorLines;
};

// The release tool, or another program (a tracer) that runs it.
ToolRun runTool(const QStringList& arguments, const QString& program = TALLOMAR_RELEASE_TOOL)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError()).split('\n', Qt::SkipEmptyParts)};
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An installed folder of version 1.2.0 and a key to release it with.
struct ReleaseTool : ::testing::Test {
    QTemporaryDir root;
    QString folder = root.filePath("apps/tallomar");
    QString key = root.filePath("release.key");
    QString out = root.filePath("served");

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder + "/bin"));
        QFile program(folder + "/bin/tallomar");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("program");
        program.close();
        ASSERT_TRUE(testsupport::writeManifest(folder, "tallomar", "1.2.0"));
        ASSERT_EQ(runTool({"--new-key", key}).exitCode, 0);
    }
    QStringList release(const QStringList& more) const
    {
        return QStringList{"--app-folder", folder, "--secret-key", key, "--out", out} + more;
    }
    QStringList served() const { return QDir(out).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

// The version is the one the build wrote into the folder's manifest, which the archive carries
// signed; the feed repeats it and cannot be told another.
TEST_F(ReleaseTool, TheReleaseIsOfTheFoldersOwnVersion)
{
    for (const QStringList& version : {QStringList{}, QStringList{"--version", "1.2.0"}}) {
        SCOPED_TRACE(version.join(' ').toStdString());
        QDir(out).removeRecursively();
        const ToolRun run = runTool(release(version));
        ASSERT_EQ(run.exitCode, 0) << run.errorLines.join('\n').toStdString();
        EXPECT_EQ(served(), (QStringList{"feed.json", "tallomar-1.2.0.tar"}));
        const auto feed = platform::UpdateRelease::fromFeed(readAll(out + "/feed.json"));
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->version, "1.2.0");
        QFile archive(out + "/tallomar-1.2.0.tar");
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        ASSERT_EQ(platform::update_archive::unpack(archive, root.filePath("unpacked")), "");
        EXPECT_EQ(readAll(root.filePath("unpacked/tallomar/manifest.json")), readAll(folder + "/manifest.json"));
        QDir(root.filePath("unpacked")).removeRecursively();
    }
}

// Each mistake gets the tool's own one line, and nothing is written.
TEST_F(ReleaseTool, RefusesWithOneLineOfItsOwn)
{
    struct Row {
        const char* what;
        QStringList arguments;
    };
    const std::vector<Row> rows{
        {"another version", release({"--version", "2.0.0"})},
        {"no secret key", {"--app-folder", folder, "--out", out}},
        {"a missing secret key", {"--app-folder", folder, "--secret-key", root.filePath("none.key"), "--out", out}},
        {"a relative address", release({"--url-base", "updates/"})},
        {"another scheme", release({"--url-base", "ftp://updates.example.com/"})},
        {"a file address", release({"--url-base", "file:///srv/updates/"})},
        {"no host", release({"--url-base", "https:///updates/"})},
        {"plain http to another machine", release({"--url-base", "http://updates.example.com/"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ToolRun run = runTool(row.arguments);
        EXPECT_NE(run.exitCode, 0);
        ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join('\n').toStdString();
        EXPECT_TRUE(run.errorLines[0].startsWith("tallomar-release: ")) << run.errorLines[0].toStdString();
        EXPECT_TRUE(served().isEmpty());
    }
}

// The secret key is never readable by others, not even between its creation and a narrowing.
TEST_F(ReleaseTool, TheSecretKeyIsCreatedOwnerOnly)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString fresh = root.filePath("fresh.key");
    const QString log = root.filePath("strace.log");
    // The leak checker cannot run under a tracer (a sanitizer build would fail at exit).
    const ToolRun run = runTool({"-f", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=open,openat,creat,chmod,fchmod,fchmodat,rename,renameat,renameat2",
                             "-o", log, TALLOMAR_RELEASE_TOOL, "--new-key", fresh},
                            strace);
    if (run.exitCode != 0 && !QFileInfo::exists(fresh))
        GTEST_SKIP() << "cannot trace here: " << run.errorLines.join('\n').toStdString();
    ASSERT_EQ(run.exitCode, 0);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFileInfo(fresh).permissions() & others);
    // Every file made in the key's folder is made owner-only.
    QStringList made;
    for (const QString& line : QString::fromUtf8(readAll(log)).split('\n'))
        if (line.contains(root.path()) && line.contains("O_CREAT"))
            made << line;
    ASSERT_FALSE(made.isEmpty());
    for (const QString& line : made)
        EXPECT_TRUE(QRegularExpression(", 0600\\) = \\d+$").match(line.trimmed()).hasMatch()) << line.toStdString();
}

// A full disk fails the release: no archive is signed and no feed announces one.
TEST_F(ReleaseTool, AFullDiskPublishesNothing)
{
    testing_support::SmallFileSystem disk(out);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    disk.fill();
    const ToolRun run = runTool(release({}));
    EXPECT_NE(run.exitCode, 0);
    ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join('\n').toStdString();
    EXPECT_TRUE(run.errorLines[0].contains("No space left on device")) << run.errorLines[0].toStdString();
    EXPECT_EQ(served(), QStringList{"filler"});
}

// What the tool made outlives a power cut once it is done: a new key's name is synced in the
// key's folder, and the archive's in its own before the feed announces it.
TEST_F(ReleaseTool, ANewKeyAndTheArchiveAreSyncedInTheirFolders)
{
    const QString calls = "%file,fsync,fdatasync";
    const QString keys = root.filePath("keys");
    ASSERT_TRUE(QDir().mkpath(keys));
    const auto made = testsupport::SyscallTrace::run(TALLOMAR_RELEASE_TOOL, {"--new-key", keys + "/fresh.key"}, calls);
    if (!made.traced)
        GTEST_SKIP() << made.whyNot.toStdString();
    ASSERT_EQ(made.exitCode, 0);
    const qsizetype created = made.find("\"" + QRegularExpression::escape(keys + "/fresh.key") + "\", .*O_CREAT");
    EXPECT_TRUE(made.folderSyncedAfter(created, keys)) << made.lines.join('\n').toStdString();

    const auto released = testsupport::SyscallTrace::run(TALLOMAR_RELEASE_TOOL, release({}), calls);
    ASSERT_EQ(released.exitCode, 0);
    const qsizetype archived =
        released.find("(link|rename)\\w*\\(.*\"" + QRegularExpression::escape(out + "/tallomar-1.2.0.tar") + "\"");
    const qsizetype announced = released.find("feed\\.json", archived + 1);
    ASSERT_GE(announced, 0) << released.lines.join('\n').toStdString();
    EXPECT_TRUE(released.folderSyncedAfter(archived, out, announced)) << released.lines.join('\n').toStdString();
}
