#include "platform/AppFolder.h"
#include "platform/native/FolderExchange.h"
#include "platform/sim/FakeAlertPresenter.h"
#include "platform/sim/ManualClock.h"
#include "tallomar/app/MoveOffer.h"
#include "tallomar/app/MoveToApplications.h"
#include "tallomar/core/Assets.h"
#include "support/SmallFileSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <optional>

using namespace tallomar;

namespace {

// Runs a program to its end; its standard error when it failed, else nothing.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "failed: " + program + ' ' + arguments.join(' ') + ": " + QString::fromUtf8(process.readAllStandardError());
    return {};
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What the desktop's own checker says against the entry; nothing when it accepts it (or is not
// installed: it comes with desktop-file-utils).
QString invalidity(const QString& entry)
{
    const QString checker = QStandardPaths::findExecutable("desktop-file-validate");
    return checker.isEmpty() ? QString() : run(checker, {entry});
}

QString install(const QString& prefix)
{
    return run(TALLOMAR_CMAKE, {"--install", TALLOMAR_BUILD_DIR, "--prefix", prefix});
}

} // namespace

// The road of a new user: this build installed with cmake into a folder of its own, released
// with the release tool, unpacked in the downloads folder beside the user's files, and moved.
TEST(InstallLayout, AnInstalledFolderIsWholeDrawsItsOwnFacesAndItsReleaseUnpacksIntoOneFolderThatMoves)
{
    QTemporaryDir root;
    const QString installed = root.filePath("mis apps/tallomar");
    ASSERT_EQ(install(installed), "");

    const QString program = installed + "/bin/tallomar";
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    // Stripped: neither its debug information nor its symbol table (a hundred megabytes of the
    // program's size in a release build).
    QFile programFile(program);
    ASSERT_TRUE(programFile.open(QIODevice::ReadOnly));
    const QByteArray programBytes = programFile.readAll();
    EXPECT_FALSE(programBytes.contains(".debug_info"));
    EXPECT_FALSE(programBytes.contains(".symtab"));
    EXPECT_EQ(platform::app_folder::containing(program, MoveToApplications::applicationName), installed);
    Assets assets(installed + "/resources");
    for (const Face face : {Face::b1, Face::b2, Face::d1, Face::d9, Face::c1, Face::play, Face::x, Face::c8, Face::b5})
        for (const FaceMode mode : {FaceMode::notch, FaceMode::away, FaceMode::flat, FaceMode::tile})
            EXPECT_TRUE(assets.face(face, mode)) << artworkName(face, mode).toStdString();
    EXPECT_TRUE(assets.confettiURL());
    const QString entry = readAll(installed + "/share/applications/tallomar.desktop");
    EXPECT_TRUE(entry.contains("\nExec=\"" + program + "\"\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=" + installed + "/share/icons/hicolor/scalable/apps/tallomar.svg\n"));
    EXPECT_TRUE(QFileInfo::exists(installed + "/share/icons/hicolor/scalable/apps/tallomar.svg"));
    EXPECT_EQ(invalidity(installed + "/share/applications/tallomar.desktop"), "");

    // A file manager's note, a log, a core dump: the folder is no longer whole, so nothing moves or
    // replaces it, but it is still the installed copy and draws its own faces.
    for (const QString stray : {".directory", "nohup.out", "bin/core"}) {
        SCOPED_TRACE(stray.toStdString());
        QFile(installed + '/' + stray).open(QIODevice::WriteOnly);
        EXPECT_EQ(platform::app_folder::containing(program, MoveToApplications::applicationName), QString());
        EXPECT_EQ(platform::app_folder::named(program, MoveToApplications::applicationName), installed);
        EXPECT_EQ(Assets::besideProgram(program), installed + "/resources");
        EXPECT_TRUE(Assets(Assets::besideProgram(program)).face(Face::d1, FaceMode::notch));
        QFile::remove(installed + '/' + stray);
    }
    // A build tree is no installed copy.
    EXPECT_EQ(Assets::besideProgram(TALLOMAR_BUILD_DIR "/tallomar/tallomar"), QString());
    EXPECT_EQ(platform::app_folder::named(TALLOMAR_BUILD_DIR "/tallomar/tallomar", MoveToApplications::applicationName),
              QString());

    // Released under the version its build set.
    const QString version = platform::app_folder::version(installed, MoveToApplications::applicationName);
    ASSERT_FALSE(version.isEmpty());
    ASSERT_EQ(run(TALLOMAR_RELEASE_TOOL, {"--new-key", root.filePath("release.key")}), "");
    ASSERT_EQ(run(TALLOMAR_RELEASE_TOOL, {"--app-folder", installed, "--secret-key", root.filePath("release.key"),
                                          "--out", root.filePath("served")}),
              "");
    const QString home = root.filePath("home");
    const QString downloads = home + "/Descargas";
    ASSERT_TRUE(QDir().mkpath(downloads));
    QFile(downloads + "/factura.pdf").open(QIODevice::WriteOnly);
    ASSERT_EQ(run("tar", {"-xf", root.filePath("served/tallomar-" + version + ".tar"), "-C", downloads}), "");
    EXPECT_EQ(entries(downloads), (QStringList{"factura.pdf", "tallomar"})) << "one folder, nothing spilled";

    platform::sim::FakeAlertPresenter alerts;
    alerts.answer = "Mover a Aplicaciones";
    const platform::sim::ManualClock clock;
    MoveOffer offer({downloads + "/tallomar", "bin/tallomar", home, home + "/.local/share", platform::native::exchangeFolders},
                    alerts, clock);
    QStringList started;
    offer.start = [&](const QString& program) {
        started << program;
        return QString();
    };
    offer.quit = [] {};
    EXPECT_TRUE(offer.offerMoveToApplications());
    EXPECT_EQ(started, QStringList{home + "/Applications/tallomar/bin/tallomar"});
    const QString moved = home + "/Applications/tallomar";
    EXPECT_TRUE(platform::app_folder::isWhole(moved, MoveToApplications::applicationName));
    EXPECT_EQ(entries(downloads), QStringList{"factura.pdf"});
    // The moved folder's entry starts the moved program, not the one the release was made from.
    const QString movedEntry = readAll(moved + "/share/applications/tallomar.desktop");
    EXPECT_TRUE(movedEntry.contains("\nExec=\"" + moved + "/bin/tallomar\"\n")) << movedEntry.toStdString();
    EXPECT_TRUE(movedEntry.contains("\nIcon=" + moved + "/share/icons/hicolor/scalable/apps/tallomar.svg\n"));
    EXPECT_EQ(invalidity(moved + "/share/applications/tallomar.desktop"), "");
}

std::string tree(const QString& folder)
{
    QStringList paths;
    for (QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
         walk.hasNext();)
        paths << QDir(folder).relativeFilePath(walk.next()) + ' ' + QString::number(walk.fileInfo().size());
    paths.sort();
    return paths.join('\n').toStdString();
}

void setManifestVersion(const QString& folder, const char* version, const QStringList& extraFiles = {})
{
    auto manifest = nlohmann::json::parse(readAll(folder + "/manifest.json").toStdString());
    manifest["version"] = version;
    for (const QString& extra : extraFiles) {
        manifest["files"].push_back(extra.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + '/' + extra).path()));
        QFile(folder + '/' + extra).open(QIODevice::WriteOnly);
    }
    QFile stored(folder + "/manifest.json");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(QByteArray::fromStdString(manifest.dump()));
}

// The prefix is the application folder: a folder of its own, named for the application, whatever
// stands there yet. Anything else is refused and left untouched; so is a newer install of ours.
TEST(InstallLayout, ThePrefixIsAFolderOfItsOwnNeverReplacingANewerInstall)
{
    QTemporaryDir root;
    const QString version = [&] {
        const QString probe = root.filePath("probe/tallomar");
        EXPECT_EQ(install(probe), "");
        return platform::app_folder::version(probe, MoveToApplications::applicationName);
    }();
    ASSERT_FALSE(version.isEmpty());

    struct Row {
        const char* what;
        QString prefix;
        std::function<void(const QString& prefix)> make;
        QString says;
    };
    const auto othersFiles = [](const QString& prefix) {
        ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
        QFile(prefix + "/bin/otro").open(QIODevice::WriteOnly);
    };
    const auto nothing = [](const QString&) {};
    const std::vector<Row> rows{
        {"a shared prefix", root.filePath("a/.local"), othersFiles, "is not a folder named tallomar"},
        {"a shared prefix not made yet", root.filePath("b/.local"), nothing, "is not a folder named tallomar"},
        {"a system prefix not made yet", root.filePath("usr/local"), nothing, "is not a folder named tallomar"},
        {"a folder named tallomar of someone else's", root.filePath("c/tallomar"), othersFiles,
         "already holds files that are not an install of tallomar"},
        {"a newer install", root.filePath("d/tallomar"),
         [](const QString& prefix) {
             ASSERT_EQ(install(prefix), "");
             setManifestVersion(prefix, "99.0.0");
         },
         "holds tallomar 99.0.0, newer than this build's " + version + "; nothing was installed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.make(row.prefix);
        const QString parent = QFileInfo(row.prefix).path();
        const std::string before = tree(parent);

        const QString refused = install(row.prefix);

        EXPECT_TRUE(refused.simplified().contains(row.says)) << refused.toStdString();
        EXPECT_EQ(tree(parent), before);
    }

    // New, empty, the same version again, or an older install, which is made as whole as a fresh one.
    const QString folder = root.filePath("Applications/tallomar");
    ASSERT_EQ(install(folder), "");
    ASSERT_EQ(install(folder), "");
    setManifestVersion(folder, "0.0.1", {"resources/final-old-notch.pdf", "lib/old/libviejo.so"});
    ASSERT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName));
    ASSERT_EQ(install(folder), "");
    EXPECT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName));
    EXPECT_FALSE(QFileInfo::exists(folder + "/lib"));
    EXPECT_EQ(platform::app_folder::version(folder, MoveToApplications::applicationName), version);
    const QString empty = root.filePath("vacía/tallomar");
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_EQ(install(empty), "");
    EXPECT_TRUE(platform::app_folder::isWhole(empty, MoveToApplications::applicationName));
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A disk with no room for the program: the install says the disk is full and leaves the folder as
// it found it (nothing after a first install, a runnable older install after an upgrade), and the
// same command finishes once there is room.
TEST(InstallLayout, AFullDiskLeavesTheFolderAsItWasAndTheSameCommandFinishesOnceThereIsRoom)
{
    QTemporaryDir root;
    const QString mountPoint = root.filePath("disk");
    // Room for an upgrade of this build (a sanitized one is many times the size): the new program
    // is written beside the old one.
    const qint64 programBytes = QFileInfo(TALLOMAR_BUILD_DIR "/tallomar/stripped/tallomar").size();
    ASSERT_GT(programBytes, 0) << "the build makes its stripped program";
    const testing_support::SmallFileSystem disk(mountPoint, int(2 * programBytes / 1024) + 6 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    // Room for the manifest and the artwork, not for the program.
    const auto fillLeaving = [&](qint64 bytes) {
        disk.fill();
        QFile filler(disk.fillerPath());
        ASSERT_TRUE(filler.resize(filler.size() - bytes));
    };
    const QString folder = mountPoint + "/Applications/tallomar";

    fillLeaving(1 << 20);
    QString failed = install(folder).simplified();
    EXPECT_TRUE(failed.contains("the disk is full")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("Nothing was installed; make room and run the same command again"))
        << failed.toStdString();
    EXPECT_EQ(entries(mountPoint), QStringList{"filler"}) << "no cut program, no folder";
    disk.free();
    ASSERT_EQ(install(folder), "");
    EXPECT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName));

    setManifestVersion(folder, "0.0.1");
    const std::string before = tree(folder);
    const QByteArray program = contentsOf(folder + "/bin/tallomar");
    fillLeaving(1 << 20);
    failed = install(folder).simplified();
    EXPECT_TRUE(failed.contains("the disk is full")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("The tallomar 0.0.1 installed there is unchanged")) << failed.toStdString();
    EXPECT_EQ(tree(folder), before) << "nothing written beside the files is left";
    EXPECT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName));
    EXPECT_EQ(platform::app_folder::version(folder, MoveToApplications::applicationName), "0.0.1");
    EXPECT_TRUE(QFileInfo(folder + "/bin/tallomar").isExecutable());
    EXPECT_EQ(contentsOf(folder + "/bin/tallomar"), program);

    disk.free();
    ASSERT_EQ(install(folder), "");
    EXPECT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName));
    EXPECT_NE(platform::app_folder::version(folder, MoveToApplications::applicationName), "0.0.1");
}

// The install under strace, killed as it makes its `kill`-th rename when `kill` is set.
struct TracedInstall {
    int renames = 0; // made or tried
    bool killed = false;
};
std::optional<TracedInstall> installRenaming(const QString& prefix, std::optional<int> kill = std::nullopt)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    QTemporaryDir logs;
    if (strace.isEmpty() || !logs.isValid())
        return std::nullopt;
    const QString renames = "rename,renameat,renameat2";
    QStringList arguments{"-f", "-o", logs.filePath("trace"), "-e", "trace=" + renames};
    if (kill)
        arguments << "-e" << QString("inject=%1:error=EINTR:signal=KILL:when=%2").arg(renames).arg(*kill);
    QProcess process;
    process.start(strace, arguments + QStringList{TALLOMAR_CMAKE, "--install", TALLOMAR_BUILD_DIR, "--prefix", prefix});
    if (!process.waitForFinished(60000))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(contentsOf(logs.filePath("trace"))).split('\n');
    const auto made = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QRegularExpression("\\brename(at2?)?\\("));
    });
    if (made == 0)
        return std::nullopt;
    return TracedInstall{int(made), process.exitStatus() == QProcess::CrashExit};
}

// Killed at any of the renames that put its files in place, a first install or an upgrade leaves
// a program that is whole, or none yet, and the same command run again finishes the install.
TEST(InstallLayout, AnInstallKilledAtAnyStepIsFinishedByTheSameCommand)
{
    QTemporaryDir root;
    const QString reference = root.filePath("reference/tallomar");
    const auto first = installRenaming(reference);
    if (!first)
        GTEST_SKIP() << "cannot trace the install here";
    const auto again = installRenaming(reference);
    ASSERT_TRUE(again);
    const QByteArray program = contentsOf(reference + "/bin/tallomar");
    const QString version = platform::app_folder::version(reference, MoveToApplications::applicationName);

    for (const bool upgrade : {false, true}) {
        const int renames = upgrade ? again->renames : first->renames;
        for (const int kill : {1, 2, renames / 2, renames - 1, renames}) {
            SCOPED_TRACE((upgrade ? "an upgrade killed at rename " : "a first install killed at rename ")
                         + std::to_string(kill) + " of " + std::to_string(renames));
            const QString folder = root.filePath(QString("%1-%2/tallomar").arg(upgrade).arg(kill));
            if (upgrade) {
                ASSERT_EQ(install(folder), "");
                setManifestVersion(folder, "0.0.1", {"lib/old/libviejo.so"});
            }
            const auto cut = installRenaming(folder, kill);
            ASSERT_TRUE(cut && cut->killed);

            if (upgrade || QFileInfo::exists(folder + "/bin/tallomar")) {
                EXPECT_TRUE(QFileInfo(folder + "/bin/tallomar").isExecutable());
                EXPECT_EQ(contentsOf(folder + "/bin/tallomar"), program);
            }
            ASSERT_EQ(install(folder), "");
            EXPECT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName))
                << platform::app_folder::whyNotWhole(folder, MoveToApplications::applicationName).toStdString();
            EXPECT_EQ(platform::app_folder::version(folder, MoveToApplications::applicationName), version);
        }
    }
}
