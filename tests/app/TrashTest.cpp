/*
 * Moves folders to the trash on real temporary directories and reads back what arrived: the item
 * under "files" and its ".trashinfo" note under "info". An empty string from moveToTrash means
 * success; other text is the reason nothing was moved. makeFolder writes a folder's own path into
 * a file inside it, so after a move the content tells which original sits under which name. The
 * fixture keeps the home trash in "data" under a temporary root, and the last two tests put a
 * small file system at "disk" under that root to force a move between file systems.
 */
#include "tallomar/app/Trash.h"

#include "support/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tallomar::Trash;

namespace {

// An unreadable file gives a marker and not empty bytes, so a missing file shows as such in a
// failed comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT leaves only this helper; the calling test records the failure and runs on.
void makeFolder(const QString& folder)
{
    QDir().mkpath(folder);
    QFile file(folder + "/program");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(folder.toUtf8());
}

struct TrashFixture : ::testing::Test {
    QTemporaryDir root;
    Trash trash{root.filePath("data")};
    QDateTime deletedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7), Qt::UTC);
    // The note holds local time without an offset, so the expected text is worked out in the zone
    // of the machine running the test. In UTC it is 2026-03-02T09:05:07.
    QString localDate = deletedAt.toLocalTime().toString(Qt::ISODate);
};

} // namespace

TEST_F(TrashFixture, MovesTheFolderAndNotesWhereItCameFrom)
{
    const QString folder = root.filePath("Mis descargas/tallomar ñ%");
    makeFolder(folder);

    ASSERT_EQ(trash.moveToTrash(folder, deletedAt), QString());

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar ñ%/program"), folder.toUtf8());
    // Only the note is encoded; the item keeps its plain name in the trash. "ñ" becomes its two
    // UTF-8 bytes, %C3%B1, the space %20 and "%" itself %25, while "/" is left as the separator.
    const QByteArray encodedPath = QUrl::toPercentEncoding(root.path(), "/") + "/Mis%20descargas/tallomar%20%C3%B1%25";
    EXPECT_EQ(readAll(trash.infoFolder() + "/tallomar ñ%.trashinfo"),
              "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + localDate.toUtf8() + "\n");
    // In Qt's permission flags 0x0070 is the group and 0x0007 everybody else; none of those bits
    // may be set.
    EXPECT_EQ(QFileInfo(root.filePath("data/Trash")).permissions() & 0x0077, 0) << "the trash is the user's alone";
}

TEST_F(TrashFixture, SameNameGetsTheNextFreeNumber)
{
    // The first keeps its name and numbering starts at 2: a becomes "tallomar", b "tallomar.2" and
    // c "tallomar.3".
    for (const char* parent : {"a", "b", "c"}) {
        makeFolder(root.filePath(QString(parent) + "/tallomar"));
        ASSERT_EQ(trash.moveToTrash(root.filePath(QString(parent) + "/tallomar"), deletedAt), QString());
    }
    // An item another program left without its note still holds its name.
    makeFolder(trash.filesFolder() + "/tallomar.4");
    // Names up to "tallomar.3" are taken by the loop and "tallomar.4" by the item without a note,
    // so this one must become "tallomar.5".
    makeFolder(root.filePath("d/tallomar"));
    ASSERT_EQ(trash.moveToTrash(root.filePath("d/tallomar"), deletedAt), QString());

    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar/program"), root.filePath("a/tallomar").toUtf8());
    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar.3/program"), root.filePath("c/tallomar").toUtf8());
    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar.5/program"), root.filePath("d/tallomar").toUtf8());
    EXPECT_TRUE(readAll(trash.infoFolder() + "/tallomar.2.trashinfo").contains("/b/tallomar\n"));
    EXPECT_TRUE(readAll(trash.infoFolder() + "/tallomar.5.trashinfo").contains("/d/tallomar\n"));
    // A note left at the skipped number would give the other program's item a false origin.
    EXPECT_FALSE(QFileInfo::exists(trash.infoFolder() + "/tallomar.4.trashinfo"));
}

TEST_F(TrashFixture, AFailedMoveLeavesNoNote)
{
    EXPECT_NE(trash.moveToTrash(root.filePath("missing"), deletedAt), QString());
    EXPECT_NE(trash.moveToTrash("relative/tallomar", deletedAt), QString());

    // A folder cannot be moved into itself, where this trash lives.
    const QString folder = root.filePath("tallomar");
    makeFolder(folder);
    // The source exists and its path is absolute, so here it is the rename itself that fails. The
    // info folder must then be empty: a note without its item would list something that was never
    // moved.
    const Trash inside(folder + "/data");
    EXPECT_NE(inside.moveToTrash(folder, deletedAt), QString());
    EXPECT_TRUE(QFileInfo::exists(folder + "/program"));
    EXPECT_EQ(QDir(inside.infoFolder()).entryList(QDir::Files), QStringList());
}

// An item on another file system than the home trash cannot be renamed into it: it goes to the
// trash its own file system keeps under its top folder, noted relative to that folder, as file
// managers share it. The administrator's shared ".Trash" is used only as a real, sticky folder.
TEST_F(TrashFixture, AnItemOnAnotherFileSystemGoesToThatOnesOwnTrash)
{
    const QString user = QString::number(::getuid());
    const auto makeShared = [](const QString& folder, mode_t mode) {
        // The umask cuts the mode given to mkdir, so chmod sets the exact bits the row is about:
        // with a umask of 022, 0777 would end as 0755.
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
    };
    struct Row {
        const char* what;
        std::function<void(const QString& top)> make;
        // For user 1000 this is ".Trash/1000" inside a usable shared folder and ".Trash-1000" in
        // the other rows.
        QString trashFolder; // under the top folder
    };
    const std::vector<Row> rows{
        {"no trash there yet", [](const QString&) {}, ".Trash-" + user},
        {"the administrator's shared trash", [&](const QString& top) { makeShared(top + "/.Trash", 01777); },
         ".Trash/" + user},
        {"a shared trash that is not sticky", [&](const QString& top) { makeShared(top + "/.Trash", 0777); },
         ".Trash-" + user},
        {"a link in place of the shared trash",
         [&](const QString& top) {
             // The link's target is a sticky folder that would qualify by its mode, so this row
             // fails if the link is followed. The check at the end of the loop sees that nothing
             // was put there.
             makeShared(top + "/elsewhere", 01777);
             ASSERT_TRUE(QFile::link(top + "/elsewhere", top + "/.Trash"));
         },
         ".Trash-" + user},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString top = root.filePath("disk");
        const testing_support::SmallFileSystem disk(top);
        // Skipping returns from the whole test, so the remaining rows do not run either.
        if (!disk.isMounted())
            GTEST_SKIP() << disk.whyNot();
        // This has to come after the mount, or the folders would be made in the directory the
        // mount hides.
        row.make(top);
        const QString folder = top + "/apps/tallomar";
        makeFolder(folder);

        ASSERT_EQ(trash.moveToTrash(folder, deletedAt), QString());

        const QString used = top + "/" + row.trashFolder;
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(readAll(used + "/files/tallomar/program"), folder.toUtf8());
        EXPECT_EQ(readAll(used + "/info/tallomar.trashinfo"),
                  "[Trash Info]\nPath=apps/tallomar\nDeletionDate=" + localDate.toUtf8() + "\n");
        EXPECT_EQ(QFileInfo(used).permissions() & 0x0077, 0) << "the trash is the user's alone";
        // The home trash is not even created when the item goes elsewhere.
        EXPECT_FALSE(QFileInfo::exists(root.filePath("data/Trash")));
        if (QFileInfo::exists(top + "/elsewhere")) {
            EXPECT_TRUE(QDir(top + "/elsewhere").isEmpty());
        }
    }
}

// Where that file system's trash cannot be used, nothing is moved and the user is told what to do.
TEST_F(TrashFixture, WithoutATrashOnItsFileSystemTheUserIsToldWhatToDo)
{
    const QString top = root.filePath("disk");
    const testing_support::SmallFileSystem disk(top);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    const QString ownTrash = top + "/.Trash-" + QString::number(::getuid());
    // With no shared ".Trash" here, the user's own folder is the one choice left, and a plain file
    // holding its name rules that out too.
    QFile notAFolder(ownTrash);
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QString folder = top + "/apps/tallomar";
    makeFolder(folder);

    // The message names the disk, the trash that was refused with the reason, and the parent
    // folder the user has to take the item out of.
    EXPECT_EQ(trash.moveToTrash(folder, deletedAt),
              "«" + top + "» está en otro disco que la papelera y no se pudo usar «" + ownTrash
                  + "» (no es una carpeta tuya); sácalo tú de «" + top + "/apps» o bórralo");
    // The refusal leaves both the item and the file in the way as they were, and does not fall
    // back to the home trash.
    EXPECT_EQ(readAll(folder + "/program"), folder.toUtf8());
    EXPECT_TRUE(QFileInfo(ownTrash).isFile());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("data/Trash")));
}
