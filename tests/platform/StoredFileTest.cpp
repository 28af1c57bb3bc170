#include "platform/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::StoredFile;

// Whatever stands in a stored file's place, the read ends at once: anything but a regular file
// is not read at all.
TEST(StoredFile, OnlyARegularFileIsRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("earnings.json");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write("{}") == 2);
    written.close();
    const StoredFile read = StoredFile::read(file);
    EXPECT_EQ(read.state, StoredFile::State::read);
    EXPECT_EQ(read.bytes, "{}");

    // A FIFO with a writer and bytes waiting is not read.
    const QString fed = dir.filePath("defaults.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fed).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(fed).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "{}", 2), 2);
    const StoredFile fromFifo = StoredFile::read(fed);
    ::close(writer);
    EXPECT_EQ(fromFifo.state, StoredFile::State::notAFile);
    EXPECT_TRUE(fromFifo.bytes.isEmpty());

    ASSERT_TRUE(QDir(dir.path()).mkdir("analytics.json"));
    EXPECT_EQ(StoredFile::read(dir.filePath("analytics.json")).state, StoredFile::State::notAFile);

    EXPECT_EQ(StoredFile::read(dir.filePath("missing.json")).state, StoredFile::State::unopened);

    // Nor one nobody writes to, which would hold a read up for good.
    const QString idle = dir.filePath("activity.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(idle).constData(), 0600), 0);
    EXPECT_EQ(StoredFile::read(idle).state, StoredFile::State::notAFile);
}
