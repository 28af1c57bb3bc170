#include "tallomar/app/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using tallomar::Trash;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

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
    const QByteArray encodedPath = QUrl::toPercentEncoding(root.path(), "/") + "/Mis%20descargas/tallomar%20%C3%B1%25";
    EXPECT_EQ(readAll(trash.infoFolder() + "/tallomar ñ%.trashinfo"),
              "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + localDate.toUtf8() + "\n");
    EXPECT_EQ(QFileInfo(root.filePath("data/Trash")).permissions() & 0x0077, 0) << "the trash is the user's alone";
}

TEST_F(TrashFixture, SameNameGetsTheNextFreeNumber)
{
    for (const char* parent : {"a", "b", "c"}) {
        makeFolder(root.filePath(QString(parent) + "/tallomar"));
        ASSERT_EQ(trash.moveToTrash(root.filePath(QString(parent) + "/tallomar"), deletedAt), QString());
    }
    // An item another program left without its note still holds its name.
    makeFolder(trash.filesFolder() + "/tallomar.4");
    makeFolder(root.filePath("d/tallomar"));
    ASSERT_EQ(trash.moveToTrash(root.filePath("d/tallomar"), deletedAt), QString());

    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar/program"), root.filePath("a/tallomar").toUtf8());
    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar.3/program"), root.filePath("c/tallomar").toUtf8());
    EXPECT_EQ(readAll(trash.filesFolder() + "/tallomar.5/program"), root.filePath("d/tallomar").toUtf8());
    EXPECT_TRUE(readAll(trash.infoFolder() + "/tallomar.2.trashinfo").contains("/b/tallomar\n"));
    EXPECT_TRUE(readAll(trash.infoFolder() + "/tallomar.5.trashinfo").contains("/d/tallomar\n"));
    EXPECT_FALSE(QFileInfo::exists(trash.infoFolder() + "/tallomar.4.trashinfo"));
}

TEST_F(TrashFixture, AFailedMoveLeavesNoNote)
{
    EXPECT_NE(trash.moveToTrash(root.filePath("missing"), deletedAt), QString());
    EXPECT_NE(trash.moveToTrash("relative/tallomar", deletedAt), QString());

    // A folder cannot be moved into itself, where this trash lives.
    const QString folder = root.filePath("tallomar");
    makeFolder(folder);
    const Trash inside(folder + "/data");
    EXPECT_NE(inside.moveToTrash(folder, deletedAt), QString());
    EXPECT_TRUE(QFileInfo::exists(folder + "/program"));
    EXPECT_EQ(QDir(inside.infoFolder()).entryList(QDir::Files), QStringList());
}
