#include "platform/Defaults.h"
#include "platform/native/UpdateFramework.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/RecordingUpdateWindows.h"
#include "support/AppFolderManifest.h"
#include "tools/standin/Server.h"
#include "tools/standin/UpdateBackend.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using Kind = platform::sim::RecordingUpdateWindows::Kind;

namespace {

// A timeout of 30 seconds or a non-zero exit code gives a text that begins with "failed", which
// callers test for.
QString runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(TALLOMAR_RELEASE_TOOL, arguments);
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return "failed: " + QString::fromUtf8(tool.readAllStandardError());
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The assertion leaves only this helper, not the test that called it. The file is made executable
// because it plays a program.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// An unreadable file gives empty bytes, which match none of the expected contents.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A build released with the tool, served by the stand-in, found, verified, installed; the same
// archive tampered with is refused.
TEST(ReleaseRoad, ToolReleaseIsInstalledAndATamperedOneRefused)
{
    QTemporaryDir root;
    standin::Server server;
    server.add<standin::UpdateBackend>(root.filePath("served"));
    ASSERT_TRUE(server.listen());

    const QString keyOutput = runTool({"--new-key", root.filePath("release.key")});
    // Takes the base64 text after the colon, which is decoded below as the key the framework
    // checks releases with.
    const auto keyMatch = QRegularExpression(": ([A-Za-z0-9+/=]+)").match(keyOutput);
    ASSERT_TRUE(keyMatch.hasMatch()) << keyOutput.toStdString();
    EXPECT_TRUE(runTool({"--new-key", root.filePath("release.key")}).startsWith("failed")); // never overwritten

    writeFile(root.filePath("build/tallomar/bin/tallomar"), "version two");
    ASSERT_TRUE(testsupport::writeManifest(root.filePath("build/tallomar"), "tallomar", "2.0.0"));
    const QString released = runTool({"--app-folder", root.filePath("build/tallomar"), "--secret-key", root.filePath("release.key"), "--url-base",
                                      server.baseUrl().toString() + "/updates", "--notes", "Más rápido",
                                      "--out", root.filePath("served")});
    ASSERT_FALSE(released.startsWith("failed")) << released.toStdString();

    const QString appFolder = root.filePath("installed/tallomar");
    writeFile(appFolder + "/bin/tallomar", "version one");
    ASSERT_TRUE(testsupport::writeManifest(appFolder));
    platform::Defaults defaults(root.filePath("defaults.json"));
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler(clock);
    platform::sim::RecordingUpdateWindows windows;
    platform::native::UpdateFramework framework(
        {"1.0.0", QUrl(server.baseUrl().toString() + "/updates/feed.json"),
         QByteArray::fromBase64(keyMatch.captured(1).toLatin1()), root.filePath("cache"), appFolder, "bin/tallomar", "tallomar"},
        defaults, clock, scheduler, windows);
    QStringList launched;
    // Notes the program instead of starting it, and reports success.
    framework.launch = [&](const QString& program) {
        launched << program;
        return true;
    };
    // The application's end, as it comes after "install".
    framework.quit = [&framework] {
        // Installing comes first, so that what is started afterwards is the new version.
        framework.installOnQuit();
        framework.startInstalled();
    };
    // The windows add up over the whole test: the tampered round shows the first two, the good
    // round the third.
    const auto shown = [&](size_t count) { return QTest::qWaitFor([&] { return windows.shown.size() >= count; }, 5000); };

    QFile archive(root.filePath("served/tallomar-2.0.0.tar"));
    ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
    const QByteArray good = archive.readAll();
    QByteArray tampered = good;
    // One letter changes and the length stays the same, so the archive is still well formed and
    // only a check of its contents can tell.
    tampered[tampered.indexOf("version two")] = 'V';
    // Reading left the position at the end; without going back, the changed copy would be appended
    // to the good one.
    archive.seek(0);
    archive.write(tampered);
    archive.close();
    framework.checkForUpdates();
    ASSERT_TRUE(shown(1));
    // The update is still offered, as the feed has not changed; the error appears only after the
    // choice to install.
    windows.answer(platform::UpdateChoice::install);
    ASSERT_TRUE(shown(2));
    EXPECT_EQ(windows.shown[1].kind, Kind::error);
    EXPECT_EQ(readAll(appFolder + "/bin/tallomar"), "version one");

    // Opening for writing alone empties the file first, so nothing of the tampered copy remains.
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write(good);
    archive.close();
    framework.checkForUpdates();
    ASSERT_TRUE(shown(3));
    EXPECT_EQ(windows.shown[2].kind, Kind::found);
    windows.answer(platform::UpdateChoice::install);
    // The launch is the last step, after the installation, so the new files must be in place by
    // then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launched.isEmpty(); }, 5000));
    EXPECT_EQ(readAll(appFolder + "/bin/tallomar"), "version two");
    // The permission to execute has to survive packing and unpacking, or the new version could not
    // start.
    EXPECT_TRUE(QFileInfo(appFolder + "/bin/tallomar").isExecutable());
}
