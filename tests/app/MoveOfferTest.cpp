#include "tallomar/app/MoveOffer.h"

#include "platform/AppFolder.h"
#include "platform/CopyClaim.h"
#include "platform/native/FolderExchange.h"
#include "platform/sim/FakeAlertPresenter.h"
#include "platform/sim/ManualClock.h"
#include "support/AppFolderManifest.h"
#include "support/ArgumentsProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using tallomar::MoveOffer;

namespace {

struct MoveOfferFixture : ::testing::Test {
    QTemporaryDir root;
    QString home = root.filePath("home");
    QString appFolder = home + "/Descargas/tallomar";
    platform::sim::FakeAlertPresenter alerts;
    platform::sim::ManualClock clock;
    std::vector<QString> started;
    QString startError;
    int quits = 0;
    std::unique_ptr<MoveOffer> offer;

    MoveOfferFixture()
    {
        makeCopy(appFolder); // a release unpacked in the downloads folder
        makeOffer(appFolder);
    }

    static void makeCopy(const QString& folder, const QString& version = "1.0.0")
    {
        QDir().mkpath(folder + "/bin");
        QFile program(folder + "/bin/tallomar");
        program.open(QIODevice::WriteOnly);
        EXPECT_TRUE(testsupport::writeManifest(folder, "tallomar", version));
    }

    void makeOffer(const QString& folder)
    {
        offer = std::make_unique<MoveOffer>(
            MoveOffer::Settings{folder, "bin/tallomar", home, home + "/.local/share", platform::native::exchangeFolders},
            alerts, clock);
        offer->start = [this](const QString& program) {
            started.push_back(program);
            return startError;
        };
        offer->quit = [this] { ++quits; };
    }

    QString installedProgram() const { return home + "/Applications/tallomar/bin/tallomar"; }
    QString trashed() const { return home + "/.local/share/Trash/files"; }
};

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST_F(MoveOfferFixture, DecliningOrNotQualifyingChangesNothing)
{
    alerts.answer = "Ahora no";
    EXPECT_FALSE(offer->offerMoveToApplications());
    alerts.answer.reset(); // Escape
    EXPECT_FALSE(offer->offerMoveToApplications());
    ASSERT_EQ(alerts.shown.size(), 2u) << "asked again each time";
    EXPECT_EQ(alerts.shown[0], (platform::Alert{"¿Mover tallomar a Aplicaciones?",
                                                "Así se abre siempre desde ahí y se mantiene al día.",
                                                platform::Alert::Style::warning,
                                                {{"Mover a Aplicaciones"}, {"Ahora no"}}}));

    makeOffer(home + "/Applications/tallomar");
    alerts.answer = "Mover a Aplicaciones";
    EXPECT_FALSE(offer->offerMoveToApplications());

    EXPECT_EQ(alerts.shown.size(), 2u);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QFileInfo::exists(appFolder + "/bin/tallomar"));
}

// What merely surrounds a program is never moved: the downloads folder with the program in its
// bin/ and the user's files, a build tree in any folder, or no application folder at all.
TEST_F(MoveOfferFixture, AFolderThatIsNotAWholeApplicationFolderIsNeitherOfferedNorMoved)
{
    alerts.answer = "Mover a Aplicaciones";
    const QString downloads = home + "/Descargas";
    QFile(downloads + "/factura.pdf").open(QIODevice::WriteOnly);
    QDir().mkpath(downloads + "/bin");
    QFile::copy(appFolder + "/bin/tallomar", downloads + "/bin/tallomar");
    const QString buildTree = home + "/src/tallomar/out";
    QDir().mkpath(buildTree + "/tallomar");
    QFile(buildTree + "/CMakeCache.txt").open(QIODevice::WriteOnly);
    QFile(buildTree + "/tallomar/tallomar").open(QIODevice::WriteOnly);

    for (const QString& folder : {downloads, buildTree, QString()}) {
        makeOffer(folder);
        EXPECT_FALSE(offer->offerMoveToApplications()) << folder.toStdString();
    }

    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(QFileInfo::exists(home + "/Applications"));
    EXPECT_FALSE(QFileInfo::exists(home + "/.local/share/Trash"));
    EXPECT_TRUE(QFileInfo::exists(downloads + "/factura.pdf"));
    EXPECT_TRUE(QFileInfo::exists(buildTree + "/CMakeCache.txt"));
}

TEST_F(MoveOfferFixture, AcceptingInstallsStartsTheCopyTrashesThisOneAndQuits)
{
    alerts.answer = "Mover a Aplicaciones";

    EXPECT_TRUE(offer->offerMoveToApplications());

    EXPECT_EQ(started, std::vector<QString>{installedProgram()});
    EXPECT_TRUE(QFileInfo::exists(installedProgram()));
    EXPECT_FALSE(QFileInfo::exists(appFolder));
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Trash/files/tallomar/bin/tallomar"));
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Trash/info/tallomar.trashinfo"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(MoveOfferFixture, FailuresShowTheAlertAndLetLaunchingGoOn)
{
    alerts.answer = "Mover a Aplicaciones";
    startError = "No se pudo abrir: sin permiso";

    EXPECT_FALSE(offer->offerMoveToApplications());

    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1], (platform::Alert{"No se pudo mover a Aplicaciones", "No se pudo abrir: sin permiso",
                                                platform::Alert::Style::warning, {{"Aceptar"}}}));
    EXPECT_TRUE(QFileInfo::exists(installedProgram())) << "the installed copy stays";
    EXPECT_TRUE(QFileInfo::exists(appFolder + "/bin/tallomar"));
    EXPECT_EQ(quits, 0);

    // The real starter reports a program that cannot run: the fixture's is no executable.
    offer->start = MoveOffer(MoveOffer::Settings{}, alerts, clock).start;
    EXPECT_FALSE(offer->offerMoveToApplications());
    ASSERT_EQ(alerts.shown.size(), 4u);
    EXPECT_TRUE(alerts.shown[3].text.startsWith("No se pudo abrir «" + installedProgram() + "»: "))
        << alerts.shown[3].text.toStdString();

    // The applications folder cannot be made: nothing is started.
    QDir(home + "/Applications").removeRecursively();
    QFile blocker(home + "/Applications");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    started.clear();
    EXPECT_FALSE(offer->offerMoveToApplications());
    ASSERT_EQ(alerts.shown.size(), 6u);
    EXPECT_EQ(alerts.shown[5].title, "No se pudo mover a Aplicaciones");
    EXPECT_TRUE(alerts.shown[5].text.contains(home + "/Applications")) << alerts.shown[5].text.toStdString();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(quits, 0);
}

// The installed copy starts while this one still runs: it is told to take over once this one is gone.
TEST_F(MoveOfferFixture, TheInstalledCopyIsStartedToTakeOver)
{
    const testsupport::ArgumentsProbe probe(root.path());
    EXPECT_EQ(MoveOffer(MoveOffer::Settings{}, alerts, clock).start(probe.program()), "");
    EXPECT_EQ(probe.arguments(), QString(platform::CopyClaim::takeOverArgument));
}

// A folder of the user's where the copy would go: nothing is quit, copied or trashed, the user
// is told why, and this copy goes on launching where it is.
TEST_F(MoveOfferFixture, AUsersFolderWhereTheCopyWouldGoStopsTheMoveAndTheUserIsToldWhy)
{
    alerts.answer = "Mover a Aplicaciones";
    const QString destination = home + "/Applications/tallomar";
    QDir().mkpath(destination);
    QFile notes(destination + "/notas.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("mis notas");
    notes.close();

    EXPECT_FALSE(offer->offerMoveToApplications());

    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1], (platform::Alert{"No se pudo mover a Aplicaciones",
                                                "Ya existe «" + destination + "» y no es una copia de tallomar; no se ha tocado.",
                                                platform::Alert::Style::warning, {{"Aceptar"}}}));
    EXPECT_EQ(QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"notas.txt"});
    EXPECT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "mis notas");
    EXPECT_EQ(QDir(home + "/Applications").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"tallomar"});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QFileInfo::exists(appFolder + "/bin/tallomar"));
    EXPECT_FALSE(QFileInfo::exists(home + "/.local/share/Trash"));
}

// This copy is 1.0.0: a newer copy of ours in the applications folder stays, the user is told
// which versions, and this one goes on launching; the same version is replaced like an older one.
TEST_F(MoveOfferFixture, ANewerCopyInTheApplicationsFolderIsNeverReplaced)
{
    alerts.answer = "Mover a Aplicaciones";
    const QString destination = home + "/Applications/tallomar";
    QDir().mkpath(destination + "/bin");
    QFile installed(destination + "/bin/tallomar");
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();

    ASSERT_TRUE(testsupport::writeManifest(destination, "tallomar", "1.10.0"));
    EXPECT_FALSE(offer->offerMoveToApplications());
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].title, "No se pudo mover a Aplicaciones");
    EXPECT_EQ(alerts.shown[1].text,
              "En «" + destination + "» ya está la versión 1.10.0 de tallomar, más nueva que esta (1.0.0); no se ha tocado.");
    EXPECT_EQ(platform::app_folder::version(destination, "tallomar"), "1.10.0");
    EXPECT_EQ(QDir(home + "/Applications").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"tallomar"});
    EXPECT_FALSE(QFileInfo::exists(home + "/.local/share/Trash"));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QFileInfo::exists(appFolder + "/bin/tallomar"));

    ASSERT_TRUE(testsupport::writeManifest(destination, "tallomar", "1.0"));
    EXPECT_TRUE(offer->offerMoveToApplications());
    EXPECT_EQ(started, std::vector<QString>{installedProgram()});
    EXPECT_EQ(platform::app_folder::version(destination, "tallomar"), "1.0.0");
    EXPECT_EQ(platform::app_folder::version(home + "/.local/share/Trash/files/tallomar", "tallomar"), "1.0");
}

// A quit that comes while the offer waits on the user ends it there: nothing is installed,
// started or trashed, and launching must not go on.
TEST_F(MoveOfferFixture, AQuitWhileTheOfferWaitsEndsItWithNothingMoved)
{
    // Nothing: the alert ended by the quit, no choice made; or the user accepted as it came.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("Mover a Aplicaciones")}) {
        SCOPED_TRACE(answer.value_or("no choice").toStdString());
        bool quitting = false;
        makeOffer(appFolder);
        offer->isQuitting = [&] { return quitting; };
        alerts.answer = answer;
        alerts.whileShown = [&] { quitting = true; };

        EXPECT_TRUE(offer->offerMoveToApplications());

        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(QFileInfo::exists(home + "/Applications"));
        EXPECT_TRUE(QFileInfo::exists(appFolder + "/bin/tallomar"));
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(alerts.shown.size(), 1u) << "no failure alert";
        alerts.shown.clear();
    }
}

// Any start of an installed copy clears what a move cut short left in the applications folder:
// the copy it was making goes; a whole copy (the one it replaced) and anything not provably ours
// go to the trash; a link in the copying folder's place goes as the link it is.
TEST_F(MoveOfferFixture, AStartClearsWhatAMoveCutShortLeft)
{
    const QString moving = home + "/Applications/.tallomar.moving";
    const QString making = moving + "/1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    ASSERT_TRUE(QDir().mkpath(making + "/bin"));
    ASSERT_TRUE(QFile::copy(appFolder + "/manifest.json", making + "/manifest.json")); // the manifest goes first
    makeCopy(moving + "/6fa459ea-ee8a-3ca4-894e-db77e160355e", "0.9.0");
    writeFile(moving + "/notas/notas.txt", "mis notas");
    makeCopy(home + "/Applications/tallomar");
    makeOffer(home + "/Applications/tallomar");

    EXPECT_FALSE(offer->offerMoveToApplications());

    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(entries(home + "/Applications"), QStringList{"tallomar"});
    EXPECT_EQ(entries(trashed()), (QStringList{"notas", "tallomar"}));
    EXPECT_EQ(platform::app_folder::version(trashed() + "/tallomar", "tallomar"), "0.9.0");
    QFile info(home + "/.local/share/Trash/info/tallomar.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path=" + home.toUtf8() + "/Applications/tallomar\n"));
    EXPECT_EQ(entries(trashed() + "/notas"), QStringList{"notas.txt"});

    const QString mine = home + "/Documentos";
    writeFile(mine + "/tesis.odt", "mi tesis");
    ASSERT_TRUE(QFile::link(mine, moving));
    EXPECT_FALSE(offer->offerMoveToApplications());
    EXPECT_EQ(entries(home + "/Applications"), QStringList{"tallomar"});
    EXPECT_EQ(entries(mine), QStringList{"tesis.odt"});
}

// Once this folder has moved, no copy looks at the update's staging folder beside it: what an
// update left there goes with this folder, anything else there goes to the trash, and a link in
// its place goes as the link it is.
TEST_F(MoveOfferFixture, TheUpdatesStagingFolderBesideThisOneGoesWithIt)
{
    const QString staging = home + "/Descargas/.tallomar.update";
    const QString mine = root.filePath("Documentos");
    writeFile(mine + "/tesis.odt", "mi tesis");
    struct Row {
        const char* what;
        std::function<void()> make;
        QStringList trashed;
    };
    const std::vector<Row> rows{
        {"the copy an update replaced", [&] { makeCopy(staging + "/tallomar", "0.9.0"); }, {"tallomar"}},
        {"an update waiting", [&] { makeCopy(staging + "/tallomar", "1.1.0"); }, {"tallomar"}},
        {"an unpacking cut short", [&] { writeFile(staging + "/tallomar/bin/tallomar", "cut"); }, {"tallomar", "tallomar.2"}},
        {"the user's file", [&] { writeFile(staging + "/notas.txt", "mis notas"); }, {"notas.txt", "tallomar"}},
        {"a link in its place", [&] { ASSERT_TRUE(QFile::link(mine, staging)); }, {"tallomar"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(QDir(home).removeRecursively());
        makeCopy(appFolder);
        row.make();
        alerts.answer = "Mover a Aplicaciones";

        EXPECT_TRUE(offer->offerMoveToApplications());

        EXPECT_TRUE(QFileInfo::exists(installedProgram()));
        EXPECT_EQ(entries(home + "/Descargas"), QStringList{});
        EXPECT_EQ(entries(trashed()), row.trashed);
        EXPECT_EQ(entries(mine), QStringList{"tesis.odt"});
    }
}
