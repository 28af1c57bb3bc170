#include "tallomar/app/MoveToApplications.h"

#include "support/AppFolderManifest.h"
#include "tallomar/app/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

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

    MoveToApplications::Installed install() { return MoveToApplications::install(source, target, trash, now); }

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
// is, nothing is copied, and the reason names it.
TEST_F(InstallFixture, AnythingButAWholeCopyOfOursStopsTheMove)
{
    struct Row {
        const char* what;
        std::function<void(const QString& destination)> make;
    };
    const std::vector<Row> rows{
        {"the user's folder of that name", [](const QString& d) { writeFile(d + "/notas.txt", "mis notas"); }},
        {"a copy of ours with the user's notes in it",
         [](const QString& d) {
             writeFile(d + "/bin/tallomar", "old program", true);
             ASSERT_TRUE(testsupport::writeManifest(d));
             writeFile(d + "/notas.txt", "mis notas");
         }},
        {"a file", [](const QString& d) { writeFile(d, "mis notas"); }},
        {"a link to a copy of ours",
         [this](const QString& d) {
             const QString elsewhere = root.filePath("elsewhere/tallomar");
             writeFile(elsewhere + "/bin/tallomar", "old program", true);
             ASSERT_TRUE(testsupport::writeManifest(elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, d));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString destination = target + "/tallomar";
        QDir(target).removeRecursively();
        QFile::remove(destination);
        QDir().mkpath(target);
        row.make(destination);
        const QStringList before = entries(QFileInfo(destination).isDir() ? destination : target);

        const auto installed = install();

        EXPECT_EQ(installed.path, QString());
        EXPECT_EQ(installed.error, "Ya existe «" + destination + "» y no es una copia de tallomar; no se ha tocado.");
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
    const auto intoItself =
        MoveToApplications::install(root.filePath("home/Descargas"), source + "/Applications", trash, now);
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
