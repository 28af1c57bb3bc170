#include "platform/RemoveTree.h"
#include "support/SmallFileSystem.h"
#include "support/SyscallTrace.h"
#include "support/WrittenFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mount.h>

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

// A file system mounted inside the tree is not the tree's: what it holds stays, and so do the
// folders on the way to it, and the answer says the tree is not gone. A folder bound in from the
// same disk (the same device) is no different, nor a disk mounted at the tree's own place.
TEST(RemoveTree, LeavesWhatIsMountedInsideOrInItsPlaceAlone)
{
    QTemporaryDir root;
    const QString mine = root.filePath("Documentos");
    writeFile(mine + "/tesis.odt", "mi tesis");
    const QString ours = root.filePath(".tallomar.update");
    const QString inside = ours + "/tallomar/share";

    struct Row {
        const char* what;
        QString mountPoint;
        bool bound;
    };
    const Row rows[] = {
        {"a small disk inside", inside, false},
        {"a folder of the same disk bound inside", inside, true},
        {"a small disk in its place", ours, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(QDir().mkpath(row.mountPoint));
        std::optional<testing_support::SmallFileSystem> disk;
        if (row.bound) {
            if (::mount(QFile::encodeName(mine).constData(), QFile::encodeName(row.mountPoint).constData(), nullptr,
                        MS_BIND, nullptr)
                != 0)
                GTEST_SKIP() << "cannot bind a folder here";
        } else if (disk.emplace(row.mountPoint); !disk->isMounted()) {
            GTEST_SKIP() << disk->whyNot();
        }
        const QString kept = row.bound ? row.mountPoint + "/tesis.odt" : row.mountPoint + "/nota.txt";
        if (!row.bound)
            writeFile(kept, "en otro disco");
        writeFile(ours + "/tallomar/bin/tallomar");

        EXPECT_FALSE(removeTree(ours));

        EXPECT_TRUE(QFileInfo::exists(kept));
        EXPECT_EQ(QFileInfo::exists(ours + "/tallomar/bin"), row.mountPoint == ours);
        if (row.bound)
            ::umount2(QFile::encodeName(row.mountPoint).constData(), MNT_DETACH);
        disk.reset();
        EXPECT_TRUE(removeTree(ours));
    }
    EXPECT_EQ(entries(mine), QStringList{"tesis.odt"});
}

// Set in the copy of this test that runs under the tracer: the tree to remove.
constexpr const char* removeVariable = "TALLOMAR_TEST_REMOVE_TREE";

// A program that another thread starts meanwhile must not inherit the tree's folders: every
// descriptor the remove opens or copies closes on exec.
TEST(RemoveTree, EveryDescriptorItOpensClosesOnExec)
{
    if (const QString tree = qEnvironmentVariable(removeVariable); !tree.isEmpty()) {
        EXPECT_TRUE(removeTree(tree));
        return;
    }
    QTemporaryDir root;
    const QString ours = root.filePath(".tallomar.update");
    writeFile(ours + "/tallomar/bin/tallomar");
    writeFile(ours + "/tallomar/share/icons/tallomar.svg");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(removeVariable, ours);

    const auto trace = testsupport::SyscallTrace::run(QCoreApplication::applicationFilePath(),
                                                      {"--gtest_filter=RemoveTree.EveryDescriptorItOpensClosesOnExec"},
                                                      "open,openat,dup,dup2,dup3,fcntl", environment);
    if (!trace.traced)
        GTEST_SKIP() << trace.whyNot.toStdString();

    ASSERT_EQ(trace.exitCode, 0) << trace.lines.join('\n').toStdString();
    EXPECT_FALSE(standsThere(ours));
    const QRegularExpression opening("\\b(open|openat|dup|dup2|dup3)\\(|\\bfcntl\\([^,]+, F_DUPFD");
    QStringList openings;
    for (const QString& line : trace.lines)
        if (line.contains(root.path()) && opening.match(line).hasMatch())
            openings << line;
    EXPECT_GE(openings.size(), 4) << trace.lines.join('\n').toStdString();
    for (const QString& line : openings)
        EXPECT_TRUE(line.contains("CLOEXEC")) << line.toStdString();
}
