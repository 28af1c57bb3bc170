#include "platform/RemoveTree.h"
#include "support/WrittenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::removeTree;
using testing_support::writeFile;

namespace {

bool standsThere(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// What a link points at is never ours: a link at the top or inside goes as a link, and the
// user's folder it points at keeps everything.
TEST(RemoveTree, RemovesEverythingOfOursAndNothingBehindALink)
{
    QTemporaryDir root;
    const QString mine = root.filePath("Documentos");
    writeFile(mine + "/tesis.odt", "mi tesis");
    writeFile(mine + "/fotos/playa.jpg");
    const QString ours = root.filePath(".tallomar.update");

    struct Row {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Row> rows{
        {"a folder of ours, with links inside",
         [&] {
             writeFile(ours + "/tallomar/bin/tallomar");
             writeFile(ours + "/tallomar/a/b/c/.hidden");
             ASSERT_TRUE(QDir().mkpath(ours + "/tallomar/empty"));
             ASSERT_TRUE(QFile::link(mine, ours + "/tallomar/a/to-folder"));
             ASSERT_TRUE(QFile::link(mine + "/tesis.odt", ours + "/tallomar/to-file"));
             ASSERT_TRUE(QFile::link(ours + "/gone", ours + "/dangling"));
         }},
        {"a link in its place", [&] { ASSERT_TRUE(QFile::link(mine, ours)); }},
        {"a file in its place", [&] { writeFile(ours); }},
        {"nothing", [] {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.make();
        EXPECT_TRUE(removeTree(ours));
        EXPECT_FALSE(standsThere(ours));
        EXPECT_EQ(entries(mine), (QStringList{"fotos", "tesis.odt"}));
        EXPECT_EQ(entries(mine + "/fotos"), QStringList{"playa.jpg"});
    }
    EXPECT_EQ(entries(root.path()), QStringList{"Documentos"});
}
