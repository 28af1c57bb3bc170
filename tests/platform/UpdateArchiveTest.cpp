#include "platform/UpdateArchive.h"
#include "support/SmallFileSystem.h"
#include "support/SyscallTrace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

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

QString unpackFile(const QString& archivePath, const QString& folder, int* writeError = nullptr)
{
    QFile file(archivePath);
    return file.open(QIODevice::ReadOnly) ? archive::unpack(file, folder, writeError) : "cannot open " + archivePath;
}

// Set in the copy of a test that runs under the tracer: the archive and the folder to unpack it to.
constexpr const char* unpackVariable = "TALLOMAR_TEST_UNPACK";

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
// a truncated program to be installed. An unpack tells that the disk failed, not the archive, also
// when the disk fills in the middle of a file.
TEST(UpdateArchive, AFullDiskIsAFailureAndLeavesNoArchive)
{
    QTemporaryDir dir;
    testing_support::SmallFileSystem disk(dir.filePath("small"));
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    const QString app = dir.filePath("app");
    ASSERT_TRUE(QDir().mkpath(app));
    ASSERT_TRUE(writeFile(app + "/run", "#!/bin/sh\n"));
    ASSERT_TRUE(writeFile(app + "/data.bin", QByteArray(40000, '\x07')));
    ASSERT_EQ(archive::pack(app, dir.filePath("app.tar")), "");
    disk.fill();

    EXPECT_TRUE(archive::pack(app, dir.filePath("small/app.tar")).contains("No space left on device"));
    for (const qint64 room : {0, 8192}) {
        SCOPED_TRACE(room == 0 ? "no room at all" : "room for part of a file");
        const qint64 filled = QFileInfo(disk.fillerPath()).size();
        ASSERT_EQ(::truncate(QFile::encodeName(disk.fillerPath()).constData(), filled - room), 0);
        int writeError = 0;
        const QString unpacked = unpackFile(dir.filePath("app.tar"), dir.filePath("small/out"), &writeError);
        EXPECT_TRUE(unpacked.contains("No space left on device")) << unpacked.toStdString();
        EXPECT_EQ(writeError, ENOSPC);
        QDir(dir.filePath("small/out")).removeRecursively();
        disk.fill();
    }
    EXPECT_EQ(QDir(dir.filePath("small")).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}

// The unpacked folder is to replace the installed one: each of its files and folders is on the
// disk before unpack() returns, so that a power cut after the swap finds no empty file.
TEST(UpdateArchive, UnpackingSyncsEachFileAndFolder)
{
    if (const QStringList paths = qEnvironmentVariable(unpackVariable).split('\n'); paths.size() == 2) {
        ASSERT_EQ(unpackFile(paths[0], paths[1]), "");
        return;
    }
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString app = root + "/app";
    ASSERT_TRUE(QDir().mkpath(app + "/lib/deep"));
    ASSERT_TRUE(QDir().mkpath(app + "/empty"));
    ASSERT_TRUE(writeFile(app + "/run", "#!/bin/sh\n"));
    ASSERT_TRUE(writeFile(app + "/lib/deep/data.bin", QByteArray(70000, '\x07')));
    ASSERT_TRUE(QFile::link("deep/data.bin", app + "/lib/current"));
    ASSERT_EQ(archive::pack(app, root + "/app.tar"), "");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(unpackVariable, root + "/app.tar\n" + root + "/staging");

    const auto trace = testsupport::SyscallTrace::run(QCoreApplication::applicationFilePath(),
                                                      {"--gtest_filter=UpdateArchive.UnpackingSyncsEachFileAndFolder"},
                                                      "openat,fsync,fdatasync", environment);
    if (!trace.traced)
        GTEST_SKIP() << trace.whyNot.toStdString();

    ASSERT_EQ(trace.exitCode, 0) << trace.lines.join('\n').toStdString();
    const QString out = root + "/staging/app";
    QStringList synced{out, root + "/staging", root}; // the unpacked folder's name too
    for (QDirIterator walk(out, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         walk.hasNext();) {
        const QFileInfo entry(walk.nextFileInfo());
        if (!entry.isSymLink()) // a link's name is synced with its folder
            synced << entry.filePath();
    }
    ASSERT_EQ(synced.size(), 8) << synced.join(' ').toStdString();
    for (const QString& path : synced)
        EXPECT_GE(trace.find("\\b(fsync|fdatasync)\\(\\d+<" + QRegularExpression::escape(path) + ">\\)"), 0)
            << path.toStdString() << " is not synced";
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
