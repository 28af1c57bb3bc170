#include "tallomar/app/MoveToApplications.h"

#include "platform/AppFolder.h"
#include "platform/native/FolderExchange.h"
#include "support/AppFolderManifest.h"
#include "support/SmallFileSystem.h"
#include "support/SyscallTrace.h"
#include "tallomar/app/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using tallomar::MoveToApplications;

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const QDateTime movedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// A whole application folder of ours, of `version`.
void makeCopy(const QString& folder, const char* version)
{
    writeFile(folder + "/bin/tallomar", QByteArray("program ") + version, true);
    writeFile(folder + "/resources/faces/face.png", "face");
    ASSERT_TRUE(testsupport::writeManifest(folder, "tallomar", version));
}

bool trashHoldsWholeCopy(const tallomar::Trash& trash, const QString& version)
{
    const QDir files(trash.filesFolder());
    for (const QString& name : entries(files.path()))
        if (platform::app_folder::isWhole(files.filePath(name), "tallomar")
            && platform::app_folder::version(files.filePath(name), "tallomar") == version)
            return true;
    return false;
}

// Set in a copy of this program that a test runs as the move: the folder to move, the folder to
// move it into, and the data folder that holds the trash.
constexpr const char* moveVariable = "TALLOMAR_TEST_MOVE";

// In that copy, makes the move asked for and answers true; in the test itself, false.
bool movedAsAsked()
{
    const QStringList paths = qEnvironmentVariable(moveVariable).split('\n');
    if (paths.size() != 3)
        return false;
    const auto installed = MoveToApplications::install(paths[0], paths[1], tallomar::Trash(paths[2]), movedAt,
                                                       platform::native::exchangeFolders);
    EXPECT_EQ(installed.error, QString());
    return true;
}

QProcessEnvironment moveEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(moveVariable, home + "/Descargas/tallomar\n" + home + "/Applications\n" + home + "/.local/share");
    return environment;
}

QString currentTest()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString("%1.%2").arg(test->test_suite_name(), test->name());
}

enum class Ending { killed, finished, failed };

// Runs the current test in a copy of this program, as the move, under strace, which kills it as
// it enters its `killAt`-th call of `rename` (a system call of that family).
Ending runKilledAtRename(const QString& rename, int killAt, const QProcessEnvironment& environment, QString& output)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable("strace"),
                  {"-f", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=" + rename, "-e",
                   "inject=" + rename + ":signal=KILL:when=" + QString::number(killAt),
                   QCoreApplication::applicationFilePath(), "--gtest_filter=" + currentTest()});
    const bool ended = process.waitForFinished(60000);
    output = QString::fromUtf8(process.readAll());
    if (!ended)
        return Ending::failed;
    // strace ends the way its program did.
    if (process.exitStatus() == QProcess::CrashExit)
        return Ending::killed;
    return process.exitCode() == 0 ? Ending::finished : Ending::failed;
}

struct InstallFixture : ::testing::Test {
    QTemporaryDir root;
    QString source = root.filePath("home/Descargas/tallomar");
    QString target = root.filePath("home/Applications");
    tallomar::Trash trash{root.filePath("home/.local/share")};
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

    InstallFixture()
    {
        writeFile(source + "/bin/tallomar", "new program", true);
        writeFile(source + "/resources/face.png", "new face");
        QFile::link("resources/face.png", source + "/current-face");
    }

    MoveToApplications::Installed install()
    {
        return MoveToApplications::install(source, target, trash, now, platform::native::exchangeFolders);
    }

    // An older copy of ours, as an install or a release leaves it.
    void installOlderCopy()
    {
        writeFile(target + "/tallomar/bin/tallomar", "old program", true);
        writeFile(target + "/tallomar/only-in-old", "stale");
        ASSERT_TRUE(testsupport::writeManifest(target + "/tallomar"));
    }
};

} // namespace

TEST(MoveToApplicationsOffer, IsMadeOnlyOutsideInstalledSystemSharedAndDevelopmentFolders)
{
    const QString home = "/home/ana";
    const std::vector<std::pair<QString, bool>> rows{
        {"/home/ana/Descargas/tallomar", true},
        {"/home/ana/Escritorio/apps/tallomar", true},
        {"/tmp/tallomar", true},
        {"/Applications/tallomar", true},       // no such system folder here
        {"/home/ana/Applications/tallomar", false},
        {"/home/ana/Applications/tallomar/", false},
        {"/home/ana//Applications/tallomar", false},
        {"/home/ana/Applications/beta/tallomar", true},
        {"/home/ANA/Applications/tallomar", true}, // no case folding
        {"/home/bob/Applications/tallomar", true},
        {"/opt/tallomar", false},
        {"/opt/vendor/tallomar", false},
        {"/optional/tallomar", true},
        {"/home/ana/src/tallomar/build/tallomar", false},
        {"/home/ana/src/tallomar/dist/tallomar", false},
        {"/home/ana/src/.build/debug/tallomar", false},
        {"/home/ana/builds/tallomar", true},
        {"/home/ana/distribution/tallomar", true},
        // System and shared folders, whatever they hold.
        {"/usr", false},
        {"/usr/local", false},
        {"/usr/lib/tallomar", false},
        {"/usr/local/tallomar", false},
        {"/usrs/tallomar", true},
        {"/home/ana/.local", false},
        {"/home/ana/.local/", false},
        {"/home/ana", false},
        {"/home/ana/", false},
        {"/", false},
    };
    for (const auto& [path, offered] : rows)
        EXPECT_EQ(MoveToApplications::shouldOffer(path, home), offered) << path.toStdString();
}

TEST_F(InstallFixture, FreshInstallCopiesTheWholeFolderUnderItsOwnName)
{
    const auto installed = install();

    ASSERT_EQ(installed.error, QString());
    EXPECT_EQ(installed.path, target + "/tallomar");
    EXPECT_EQ(entries(target), QStringList{"tallomar"});
    EXPECT_EQ(readAll(installed.path + "/bin/tallomar"), "new program");
    EXPECT_TRUE(QFileInfo(installed.path + "/bin/tallomar").isExecutable());
    EXPECT_EQ(QFileInfo(installed.path + "/current-face").symLinkTarget(), installed.path + "/resources/face.png");
    EXPECT_EQ(readAll(source + "/bin/tallomar"), "new program") << "the running folder is left as it was";
}

TEST_F(InstallFixture, ReplacesAnOlderCopyWhollyAndPutsItInTheTrash)
{
    installOlderCopy();
    writeFile(target + "/other-app/bin/other", "someone else's");

    const auto installed = install();

    ASSERT_EQ(installed.error, QString());
    EXPECT_EQ(readAll(target + "/tallomar/bin/tallomar"), "new program");
    EXPECT_FALSE(QFileInfo::exists(target + "/tallomar/only-in-old"));
    EXPECT_EQ(readAll(target + "/other-app/bin/other"), "someone else's");
    EXPECT_EQ(entries(target), (QStringList{"other-app", "tallomar"})) << "nothing hidden is left beside them";
    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar/only-in-old"), "stale");
    EXPECT_TRUE(readAll(trash.infoFolder() + "/tallomar.trashinfo").contains("Path=" + target.toUtf8() + "/tallomar\n"));
}

// Only a whole copy of ours is replaced: whatever else stands under that name is left as it
// is, nothing is copied, and the reason names it, or the file of the user's in a copy of ours.
TEST_F(InstallFixture, AnythingButAWholeCopyOfOursStopsTheMove)
{
    const QString destination = target + "/tallomar";
    const QString notOurs = "Ya existe «" + destination + "» y no es una copia de tallomar; no se ha tocado.";
    struct Row {
        const char* what;
        std::function<void(const QString& destination)> make;
        QString error;
    };
    const std::vector<Row> rows{
        {"the user's folder of that name", [](const QString& d) { writeFile(d + "/notas.txt", "mis notas"); }, notOurs},
        {"a copy of ours with the user's notes in it",
         [](const QString& d) {
             writeFile(d + "/bin/tallomar", "old program", true);
             ASSERT_TRUE(testsupport::writeManifest(d));
             writeFile(d + "/notas.txt", "mis notas");
         },
         "En «" + destination + "» hay una copia de tallomar que no se ha tocado: «" + destination
             + "/notas.txt» no es de tallomar; sácalo de «" + destination + "» (a la papelera, por ejemplo)."},
        {"a file", [](const QString& d) { writeFile(d, "mis notas"); }, notOurs},
        {"a link to a copy of ours",
         [this](const QString& d) {
             const QString elsewhere = root.filePath("elsewhere/tallomar");
             writeFile(elsewhere + "/bin/tallomar", "old program", true);
             ASSERT_TRUE(testsupport::writeManifest(elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, d));
         },
         notOurs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(target).removeRecursively();
        QFile::remove(destination);
        QDir().mkpath(target);
        row.make(destination);
        const QStringList before = entries(QFileInfo(destination).isDir() ? destination : target);

        const auto installed = install();

        EXPECT_EQ(installed.path, QString());
        EXPECT_EQ(installed.error, row.error);
        EXPECT_EQ(entries(QFileInfo(destination).isDir() ? destination : target), before);
        EXPECT_EQ(entries(target), QStringList{"tallomar"}) << "nothing copied beside it";
        EXPECT_FALSE(QFileInfo::exists(trash.filesFolder()));
    }
    EXPECT_EQ(readAll(source + "/bin/tallomar"), "new program");
}

TEST_F(InstallFixture, FailedCopyLeavesNoTemporaryFolderAndTheOlderCopyInPlace)
{
    installOlderCopy();
    // A file kind that is not copied makes the copy fail halfway through.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + "/resources/pipe").constData(), 0600), 0);

    const auto installed = install();

    EXPECT_EQ(installed.path, QString());
    EXPECT_TRUE(installed.error.contains(source + "/resources/pipe")) << installed.error.toStdString();
    EXPECT_EQ(entries(target), QStringList{"tallomar"});
    EXPECT_EQ(readAll(target + "/tallomar/bin/tallomar"), "old program");
    EXPECT_FALSE(QFileInfo::exists(trash.filesFolder()));
}

TEST_F(InstallFixture, TargetThatCannotTakeTheCopyFailsWithItsReason)
{
    writeFile(target, "a file where the folder should be");

    const auto installed = install();

    EXPECT_EQ(installed.path, QString());
    EXPECT_TRUE(installed.error.contains(target)) << installed.error.toStdString();
    EXPECT_EQ(readAll(target), "a file where the folder should be");
    EXPECT_EQ(entries(root.filePath("home")), (QStringList{"Applications", "Descargas"}));

    // A folder that holds the target would be copied into itself.
    const auto intoItself = MoveToApplications::install(root.filePath("home/Descargas"), source + "/Applications", trash,
                                                        now, platform::native::exchangeFolders);
    EXPECT_EQ(intoItself.path, QString());
    EXPECT_NE(intoItself.error, QString());
    EXPECT_FALSE(QFileInfo::exists(source + "/Applications"));
}

// A link where the copies are made is removed as the link it is: the user's folder it points at
// is not ours, and nothing is made, moved or removed in it.
TEST_F(InstallFixture, ALinkInPlaceOfTheCopyingFolderIsRemovedNotFollowed)
{
    const QString mine = root.filePath("home/Documentos");
    writeFile(mine + "/tesis.odt", "mi tesis");
    // A folder's time changes with every name made or taken in it.
    const timespec untouched[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(mine).constData(), untouched, 0), 0);
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(mine, target + "/.tallomar.moving"));

    const auto installed = install();

    ASSERT_EQ(installed.error, QString());
    EXPECT_EQ(readAll(target + "/tallomar/bin/tallomar"), "new program");
    EXPECT_EQ(entries(target), QStringList{"tallomar"});
    EXPECT_EQ(entries(mine), QStringList{"tesis.odt"});
    EXPECT_EQ(QFileInfo(mine).lastModified().toSecsSinceEpoch(), 978307200) << "nothing went through it";
}

// Killed at any step, a move leaves a whole program under the name, never none. The next start
// clears what it left beside it, and the copy it replaced is in place or whole in the trash.
TEST(MoveToApplicationsCut, AMoveKilledAtEachRenameLeavesAWholeProgramAndTheNextStartClearsTheRest)
{
    if (movedAsAsked())
        return;
    const auto traceable =
        testsupport::SyscallTrace::run(QCoreApplication::applicationFilePath(), {"--gtest_filter=-*"}, "rename");
    if (!traceable.traced)
        GTEST_SKIP() << traceable.whyNot.toStdString();

    QTemporaryDir root;
    int kills = 0;
    // strace counts each call apart.
    for (const QString rename : {"rename", "renameat", "renameat2"}) {
        bool finished = false;
        for (int killAt = 1; !finished && killAt <= 20; ++killAt) {
            SCOPED_TRACE(QString("killed at %1 number %2").arg(rename).arg(killAt).toStdString());
            const QString home = root.filePath(rename + QString::number(killAt));
            const QString target = home + "/Applications";
            const QString installed = target + "/tallomar";
            makeCopy(home + "/Descargas/tallomar", "2.0.0");
            makeCopy(installed, "1.0.0");

            QString output;
            const Ending run = runKilledAtRename(rename, killAt, moveEnvironment(home), output);

            ASSERT_NE(run, Ending::failed) << output.toStdString();
            EXPECT_TRUE(platform::app_folder::isWhole(installed, "tallomar"));
            const QString version = platform::app_folder::version(installed, "tallomar");
            const tallomar::Trash trash(home + "/.local/share");
            finished = run == Ending::finished;
            if (!finished) {
                ++kills;
                MoveToApplications::removeCutMoves(target, trash, movedAt);
            }
            EXPECT_EQ(entries(target), QStringList{"tallomar"}) << "nothing left beside it";
            if (finished || version != "1.0.0") {
                EXPECT_EQ(version, "2.0.0");
                EXPECT_TRUE(trashHoldsWholeCopy(trash, "1.0.0"));
            }
        }
        EXPECT_TRUE(finished);
    }
    EXPECT_GE(kills, 2) << "at the swap, and at the trashing of the replaced copy";
}

// After a power cut, the copy that took the name must not hold files that are empty or cut
// short: every file and folder of it is synced before it is put in place.
TEST(MoveToApplicationsSync, EveryFileAndFolderCopiedIsSyncedBeforeItTakesTheName)
{
    if (movedAsAsked())
        return;
    QTemporaryDir root;
    const QString home = root.path();
    makeCopy(home + "/Descargas/tallomar", "2.0.0");
    makeCopy(home + "/Applications/tallomar", "1.0.0");

    const auto trace = testsupport::SyscallTrace::run(QCoreApplication::applicationFilePath(),
                                                      {"--gtest_filter=" + currentTest()},
                                                      "fsync,fdatasync,rename,renameat,renameat2", moveEnvironment(home));
    if (!trace.traced)
        GTEST_SKIP() << trace.whyNot.toStdString();

    ASSERT_EQ(trace.exitCode, 0) << trace.lines.join('\n').toStdString();
    const qsizetype swap = trace.find("renameat2\\(.*RENAME_EXCHANGE\\) = 0");
    ASSERT_GE(swap, 0) << trace.lines.join('\n').toStdString();
    const auto copyName = QRegularExpression("\\.tallomar\\.moving/([0-9a-f-]{36})").match(trace.lines[swap]);
    ASSERT_TRUE(copyName.hasMatch()) << trace.lines[swap].toStdString();
    const QString copy = home + "/Applications/.tallomar.moving/" + copyName.captured(1);
    const QString installed = home + "/Applications/tallomar";
    QStringList copied{""};
    for (QDirIterator walk(installed, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         walk.hasNext();)
        copied << '/' + QDir(installed).relativeFilePath(walk.next());
    ASSERT_EQ(copied.size(), 7) << copied.join(' ').toStdString();
    for (const QString& path : copied)
        EXPECT_GE(trace.find("\\b(fsync|fdatasync)\\(\\d+<" + QRegularExpression::escape(copy + path) + ">\\)", 0, swap), 0)
            << "not synced before the swap: " << path.toStdString();
}

// A full disk stops the move with nothing lost, and the user is told that the disk of the
// applications folder is full, not which file of the moving copy met it.
TEST_F(InstallFixture, AFullDiskStopsTheMoveSaysSoAndLosesNothing)
{
    const testing_support::SmallFileSystem disk(target, 256);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    installOlderCopy();
    writeFile(source + "/resources/film.bin", QByteArray(512 * 1024, 'x'));

    const auto installed = install();

    EXPECT_EQ(installed.path, QString());
    EXPECT_EQ(installed.error, "No se pudo copiar tallomar: el disco está lleno («" + target + "»)");
    EXPECT_EQ(readAll(target + "/tallomar/bin/tallomar"), "old program");
    EXPECT_TRUE(platform::app_folder::isWhole(target + "/tallomar", "tallomar"));
    EXPECT_EQ(entries(target), QStringList{"tallomar"});
    EXPECT_FALSE(QFileInfo::exists(trash.filesFolder()));
}

// The applications folder on another file system than the home trash: the copy a move replaces
// goes to that file system's own trash, never copied across. Where none can be used, the move
// stops with the older copy in place, and the user is told what to do.
TEST_F(InstallFixture, ACopyReplacedOnAnotherFileSystemGoesToThatOnesTrash)
{
    const QString ownTrash = target + "/.Trash-" + QString::number(::getuid());
    for (const bool trashUsable : {true, false}) {
        SCOPED_TRACE(trashUsable ? "its trash made there" : "a file where its trash would be");
        const testing_support::SmallFileSystem disk(target, 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.whyNot();
        installOlderCopy();
        if (!trashUsable)
            writeFile(ownTrash, "");

        const auto installed = install();

        EXPECT_FALSE(QFileInfo::exists(trash.filesFolder()));
        EXPECT_EQ(entries(target), (QStringList{QFileInfo(ownTrash).fileName(), "tallomar"}));
        if (trashUsable) {
            ASSERT_EQ(installed.error, QString());
            EXPECT_EQ(readAll(target + "/tallomar/bin/tallomar"), "new program");
            EXPECT_EQ(readAll(ownTrash + "/files/tallomar/only-in-old"), "stale");
            EXPECT_TRUE(readAll(ownTrash + "/info/tallomar.trashinfo").contains("\nPath=tallomar\n"));
        } else {
            EXPECT_EQ(installed.path, QString());
            EXPECT_EQ(installed.error,
                      "No se pudo llevar «" + target + "/tallomar» a la papelera: «" + target
                          + "» está en otro disco que la papelera y no se pudo usar «" + ownTrash
                          + "» (no es una carpeta tuya); sácalo tú de «" + target + "» o bórralo");
            EXPECT_EQ(readAll(target + "/tallomar/bin/tallomar"), "old program");
            EXPECT_TRUE(platform::app_folder::isWhole(target + "/tallomar", "tallomar"));
        }
    }
}
