#include "platform/AppFolder.h"
#include "platform/sim/FakeAlertPresenter.h"
#include "platform/sim/FakeRunningApps.h"
#include "platform/sim/ManualClock.h"
#include "tallomar/app/MoveOffer.h"
#include "tallomar/app/MoveToApplications.h"
#include "tallomar/core/Assets.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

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
    const platform::sim::FakeRunningApps runningApps;
    const platform::sim::ManualClock clock;
    MoveOffer offer({downloads + "/tallomar", "bin/tallomar", home, home + "/.local/share", 1}, alerts, runningApps,
                    clock);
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

// The prefix is the application folder: one shared with other programs is refused untouched, and
// an install over an older one leaves a folder as whole as a fresh install.
TEST(InstallLayout, ASharedPrefixIsRefusedAndAnOlderInstallIsMadeWholeAgain)
{
    QTemporaryDir root;
    const QString shared = root.filePath("local");
    ASSERT_TRUE(QDir().mkpath(shared + "/bin"));
    QFile(shared + "/bin/otro").open(QIODevice::WriteOnly);
    const QString refused = install(shared);
    EXPECT_TRUE(refused.simplified().contains("not an install of tallomar")) << refused.toStdString();
    EXPECT_EQ(entries(shared), QStringList{"bin"});
    EXPECT_EQ(entries(shared + "/bin"), QStringList{"otro"});

    const QString folder = root.filePath("Applications/tallomar");
    ASSERT_EQ(install(folder), "");
    // As an older version left it: files this one no longer has, listed in its manifest.
    auto manifest = nlohmann::json::parse(readAll(folder + "/manifest.json").toStdString());
    for (const char* old : {"resources/final-old-notch.pdf", "lib/old/libviejo.so"}) {
        manifest["files"].push_back(old);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + '/' + old).path()));
        QFile(folder + '/' + old).open(QIODevice::WriteOnly);
    }
    manifest["version"] = "0.0.1";
    QFile stored(folder + "/manifest.json");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(QByteArray::fromStdString(manifest.dump()));
    stored.close();
    ASSERT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName));

    ASSERT_EQ(install(folder), "");
    EXPECT_TRUE(platform::app_folder::isWhole(folder, MoveToApplications::applicationName));
    EXPECT_FALSE(QFileInfo::exists(folder + "/lib"));
    EXPECT_NE(platform::app_folder::version(folder, MoveToApplications::applicationName), "0.0.1");
}
