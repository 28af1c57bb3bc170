#include "platform/UpdateArchive.h"
#include "support/SmallFileSystem.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace archive = platform::update_archive;

namespace {

// One ustar entry written by hand, so that archives our packer would never make can be tried.
QByteArray entry(const QByteArray& name, char type, const QByteArray& body = {}, const QByteArray& link = {})
{
    QByteArray header(512, '\0');
    std::memcpy(header.data(), name.constData(), size_t(name.size()));
    std::memcpy(header.data() + 100, "0000644", 7);
    const QByteArray size = QByteArray::number(body.size(), 8).rightJustified(11, '0');
    std::memcpy(header.data() + 124, size.constData(), 11);
    header[156] = type;
    std::memcpy(header.data() + 157, link.constData(), size_t(link.size()));
    std::memcpy(header.data() + 257, "ustar\0" "00", 8);
    std::memset(header.data() + 148, ' ', 8);
    int sum = 0;
    for (char byte : header)
        sum += quint8(byte);
    const QByteArray checksum = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(header.data() + 148, checksum.constData(), 6);
    header[154] = '\0';
    return header + body + QByteArray((512 - body.size() % 512) % 512, '\0');
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString unpackFile(const QString& archivePath, const QString& folder)
{
    QFile file(archivePath);
    return file.open(QIODevice::ReadOnly) ? archive::unpack(file, folder) : "cannot open " + archivePath;
}

QString unpackBytes(QByteArray bytes, const QString& folder)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return archive::unpack(buffer, folder);
}

} // namespace

TEST(UpdateArchive, PacksAndUnpacksAFolder)
{
    QTemporaryDir dir;
    const QString app = dir.filePath("app");
    ASSERT_TRUE(QDir().mkpath(app + "/lib/deep"));
    ASSERT_TRUE(writeFile(app + "/run", "#!/bin/sh\n"));
    QFile::setPermissions(app + "/run", QFile::permissions(app + "/run") | QFileDevice::ExeOwner);
    ASSERT_TRUE(writeFile(app + "/lib/deep/data.bin", QByteArray(70000, '\x07')));
    ASSERT_TRUE(QDir().mkpath(app + "/empty"));
    ASSERT_TRUE(QFile::link("deep/data.bin", app + "/lib/current"));
    const QString longName = app + "/lib/deep/" + QString(90, 'n');
    ASSERT_TRUE(writeFile(longName, "long"));

    // Named relative to the working folder, as a person types it.
    const QString working = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString packed = archive::pack("app", "app.tar");
    QDir::setCurrent(working);
    ASSERT_EQ(packed, "");
    ASSERT_EQ(unpackFile(dir.filePath("app.tar"), dir.filePath("out")), "");
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"app"})
        << "the folder itself, nothing beside it";
    const QString out = dir.filePath("out/app");

    EXPECT_TRUE(QFileInfo(out + "/run").isExecutable());
    EXPECT_FALSE(QFileInfo(out + "/lib/deep/data.bin").isExecutable());
    QFile data(out + "/lib/current");
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), QByteArray(70000, '\x07'));
    EXPECT_EQ(QFile::symLinkTarget(out + "/lib/current"), QFileInfo(out + "/lib/deep/data.bin").absoluteFilePath());
    EXPECT_TRUE(QFileInfo(out + "/empty").isDir());
    EXPECT_TRUE(QFileInfo::exists(out + "/lib/deep/" + QString(90, 'n')));
}

// A full disk fails the pack or the unpack: a truncated archive is never left to be signed, nor
// a truncated program to be installed.
TEST(UpdateArchive, AFullDiskIsAFailureAndLeavesNoArchive)
{
    QTemporaryDir dir;
    testing_support::SmallFileSystem disk(dir.filePath("small"));
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    const QString app = dir.filePath("app");
    ASSERT_TRUE(QDir().mkpath(app));
    ASSERT_TRUE(writeFile(app + "/run", "#!/bin/sh\n"));
    ASSERT_EQ(archive::pack(app, dir.filePath("app.tar")), "");
    disk.fill();

    EXPECT_TRUE(archive::pack(app, dir.filePath("small/app.tar")).contains("No space left on device"));
    EXPECT_TRUE(unpackFile(dir.filePath("app.tar"), dir.filePath("small/out")).contains("No space left on device"));
    EXPECT_EQ(QDir(dir.filePath("small")).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}

TEST(UpdateArchive, RefusesEntriesThatLeaveTheFolder)
{
    const QByteArray end(1024, '\0');
    struct Row {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Row> rows{
        {"absolute path", entry("/tmp/escaped", '0', "x") + end},
        {"parent segment", entry("../escaped", '0', "x") + end},
        {"parent inside", entry("a/../../escaped", '0', "x") + end},
        {"absolute link", entry("l", '2', {}, "/etc") + end},
        {"climbing link", entry("a/l", '2', {}, "../../escaped") + end},
        {"write through a link", entry("d", '2', {}, ".") + entry("d/f", '0', "x") + end},
        {"hard link", entry("h", '1', {}, "run") + end},
        {"device", entry("dev", '3') + end},
        {"truncated body", entry("f", '0', "abc").left(514)},
        {"no end marker", entry("f", '0', "abc")},
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        EXPECT_NE(unpackBytes(row.bytes, dir.filePath("out/app")), "") << row.what;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped"))) << row.what;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/escaped"))) << row.what;
    }

    QTemporaryDir dir;
    QByteArray corrupt = entry("f", '0', "abc") + end;
    corrupt[0] = 'g';
    EXPECT_NE(unpackBytes(corrupt, dir.filePath("out")), "");
}
