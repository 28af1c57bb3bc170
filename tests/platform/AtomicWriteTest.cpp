/*
 * Checks what replacing a file and appending to one leave behind when the disk is full or
 * read-only. Each test stores something first, makes the small disk refuse writes, and then
 * compares the bytes on disk and the lines told on stderr. Both kinds of write share one rule: the
 * previous contents stay whole, and a run of failures on a file is told once.
 */
#include "platform/AppendWrite.h"
#include "platform/AtomicWrite.h"
#include "support/SmallFileSystem.h"
#include "support/StderrLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::appendLine;
using platform::writeAtomically;
using testing_support::SmallFileSystem;

namespace {

// The marker sets a file that can't be opened apart from one that is empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The order of the members matters: the disk is set up inside dir and the path lies on it, and
// destruction runs the other way, so the disk goes before the folder under it.
struct AtomicWriteOnASmallDisk : ::testing::Test {
    QTemporaryDir dir;
    SmallFileSystem disk{dir.filePath("disk")};
    QString path = dir.filePath("disk/stored.json");
    const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

    void SetUp() override
    {
        // Skipping in SetUp keeps the test's body from running, so the bodies can rely on a
        // mounted disk.
        if (!disk.isMounted())
            GTEST_SKIP() << disk.whyNot();
    }
    // Only what the saves left, without the filler.
    QStringList files() const
    {
        // Hidden files are listed too, or a leftover temporary file with a leading dot would go
        // unseen.
        QStringList names = QDir(dir.filePath("disk")).entryList(QDir::Files | QDir::Hidden);
        names.removeAll("filler");
        return names;
    }
};

} // namespace

TEST_F(AtomicWriteOnASmallDisk, AFailedReplacementKeepsThePreviousFileAndSaysSoOnceUntilASaveLands)
{
    ASSERT_TRUE(writeAtomically(path, "{\"balanceMicros\":866}"));
    disk.fill();
    const QByteArray larger(6000, 'x');
    QStringList lines = testsupport::stderrLinesDuring([&] {
        EXPECT_FALSE(writeAtomically(path, larger));
        // Much smaller, and still refused; being the second failure in a row it adds no line.
        EXPECT_FALSE(writeAtomically(path, "{}"));
    });
    EXPECT_EQ(contents(path), "{\"balanceMicros\":866}");
    EXPECT_EQ(files(), QStringList{"stored.json"}) << "no temporary file stays behind";
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(path) && lines[0].contains("No space left on device")) << lines[0].toStdString();

    disk.free();
    // A save that lands is silent, but it also ends the run of failures, which is why the next one
    // is told again.
    lines = testsupport::stderrLinesDuring([&] { EXPECT_TRUE(writeAtomically(path, larger)); });
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(contents(path), larger);

    disk.fill();
    lines = testsupport::stderrLinesDuring([&] { EXPECT_FALSE(writeAtomically(path, "{}")); });
    EXPECT_EQ(lines.size(), 1) << "a new failure after a save that landed is told again";
    EXPECT_EQ(contents(path), larger);
}

TEST_F(AtomicWriteOnASmallDisk, AFailedAppendLeavesNoPartOfItsLine)
{
    ASSERT_TRUE(writeAtomically(path, "{\"event\":\"a\"}\n"));
    disk.fill();
    // Longer than the room left in the file's last block: a part of it would fit.
    const QByteArray line = QByteArray(9000, 'b') + '\n';
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        EXPECT_FALSE(appendLine(path, line, now));
        EXPECT_FALSE(appendLine(path, line, now));
    });
    // Nothing of the 9001 bytes may remain, or the next line appended would be joined to a broken
    // one.
    EXPECT_EQ(contents(path), "{\"event\":\"a\"}\n");
    EXPECT_EQ(lines.size(), 1);

    disk.free();
    EXPECT_TRUE(appendLine(path, line, now));
    EXPECT_EQ(contents(path), "{\"event\":\"a\"}\n" + line);
}

TEST_F(AtomicWriteOnASmallDisk, AReadOnlyDiskKeepsEveryFileAsItWas)
{
    ASSERT_TRUE(writeAtomically(path, "old\n"));
    ASSERT_TRUE(disk.setReadOnly(true));
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        EXPECT_FALSE(writeAtomically(path, "new\n"));
        EXPECT_FALSE(appendLine(path, "more\n", now));
        EXPECT_FALSE(writeAtomically(dir.filePath("disk/other.json"), "new\n"));
    });
    EXPECT_EQ(contents(path), "old\n");
    // Three failures give two lines: the replacement and the append failed on the same path and
    // share one, so what has been told is remembered across both functions.
    EXPECT_EQ(lines.size(), 2) << "one line per file: " << lines.join('\n').toStdString();
    ASSERT_TRUE(disk.setReadOnly(false));
}
