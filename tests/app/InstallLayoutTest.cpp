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
#include <QTemporaryDir>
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

} // namespace

// The road of a new user: this build installed with cmake into a folder of its own, released
// with the release tool, unpacked in the downloads folder beside the user's files, and moved.
TEST(InstallLayout, AnInstalledFolderIsWholeDrawsItsOwnFacesAndItsReleaseUnpacksIntoOneFolderThatMoves)
{
    QTemporaryDir root;
    const QString installed = root.filePath("mis apps/tallomar");
    ASSERT_EQ(run(TALLOMAR_CMAKE, {"--install", TALLOMAR_BUILD_DIR, "--prefix", installed}), "");

    const QString program = installed + "/bin/tallomar";
    EXPECT_TRUE(QFileInfo(program).isExecutable());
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

    // A file manager's note, a log, a core dump: the folder is no longer whole, so nothing moves or
    // replaces it, but it is still the installed copy and draws its own faces.
    for (const QString& stray : {".directory", "nohup.out", "bin/core"}) {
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

    ASSERT_EQ(run(TALLOMAR_RELEASE_TOOL, {"--new-key", root.filePath("release.key")}), "");
    ASSERT_EQ(run(TALLOMAR_RELEASE_TOOL, {"--app-folder", installed, "--version", "9.0.0", "--secret-key",
                                          root.filePath("release.key"), "--out", root.filePath("served")}),
              "");
    const QString home = root.filePath("home");
    const QString downloads = home + "/Descargas";
    ASSERT_TRUE(QDir().mkpath(downloads));
    QFile(downloads + "/factura.pdf").open(QIODevice::WriteOnly);
    ASSERT_EQ(run("tar", {"-xf", root.filePath("served/tallomar-9.0.0.tar"), "-C", downloads}), "");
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
    EXPECT_TRUE(platform::app_folder::isWhole(home + "/Applications/tallomar", MoveToApplications::applicationName));
    EXPECT_EQ(entries(downloads), QStringList{"factura.pdf"});
}
