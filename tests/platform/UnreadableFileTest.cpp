#include "platform/UnreadableFile.h"
#include "support/SmallFileSystem.h"
#include "support/StderrLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::keepUnreadableFile;

TEST(UnreadableFile, OnAReadOnlyDiskItStaysAndIsToldOnce)
{
    QTemporaryDir dir;
    testing_support::SmallFileSystem disk(dir.filePath("data"));
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    const QString path = dir.filePath("data/earnings.json");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"balanceMicros\": 12");
    }
    ASSERT_TRUE(disk.setReadOnly(true));
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        EXPECT_FALSE(keepUnreadableFile(path, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)));
        EXPECT_FALSE(keepUnreadableFile(path, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)));
    });
    ASSERT_TRUE(disk.setReadOnly(false));
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(path) && lines[0].contains("could not be kept aside")) << lines[0].toStdString();
}
