#include "support/AppFolderManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

QList<QByteArray> noteLines(const QString& home)
{
    QFile notes(home + "/probe-notes");
    return notes.open(QIODevice::ReadOnly) ? notes.readAll().split('\n') : QList<QByteArray>{};
}

bool hasNote(const QString& home, const QByteArray& line)
{
    return noteLines(home).contains(line);
}

} // namespace

// A copy started from a downloads folder, with an older copy running from the applications
// folder: the older one is quit and replaced (into the trash), the new one started from there,
// the downloaded folder trashed. Real processes; the probe's name is unique so that only its copies are quit.
TEST(MoveRelaunch, AcceptedMoveStartsTheInstalledCopyAndTheOldFolderGoesToTheTrash)
{
    QTemporaryDir root;
    const QString home = root.filePath("home");
    const QString downloaded = home + "/Descargas/tallomar";
    const QString installed = home + "/Applications/tallomar";
    const QString program = "probe-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    ASSERT_TRUE(QDir().mkpath(installed));
    QFile(installed + "/only-in-old").open(QIODevice::WriteOnly); // the older copy's own
    for (const QString& folder : {downloaded, installed}) {
        ASSERT_TRUE(QDir().mkpath(folder + "/bin"));
        ASSERT_TRUE(QFile::copy(TALLOMAR_MOVE_PROBE, folder + "/bin/" + program));
        ASSERT_TRUE(testsupport::writeManifest(folder));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.remove("XDG_DATA_HOME");

    QProcess older;
    older.setProcessEnvironment(environment);
    older.start(installed + "/bin/" + program, {"--stay"});
    ASSERT_TRUE(older.waitForStarted());
    const QByteArray olderNote = QByteArray::number(older.processId()) + ' ' + installed.toUtf8();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasNote(home, olderNote); }, 10000));

    QProcess mover;
    mover.setProcessEnvironment(environment);
    mover.start(downloaded + "/bin/" + program);
    // The event loop keeps running so that the older copy, this test's child, is reaped once it quits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mover.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(mover.exitCode(), 0) << mover.readAllStandardError().toStdString();

    EXPECT_TRUE(QTest::qWaitFor([&] { return older.state() == QProcess::NotRunning; }, 10000))
        << "the older copy was asked to quit";
    // Two notes and the empty rest after the last line feed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteLines(home).size() >= 3; }, 10000)) << "the installed copy ran";
    const auto lines = noteLines(home);
    EXPECT_NE(lines[1], olderNote);
    EXPECT_TRUE(lines[1].endsWith(' ' + installed.toUtf8())) << lines[1].toStdString();

    EXPECT_FALSE(QFileInfo::exists(downloaded));
    EXPECT_TRUE(QFileInfo(installed + "/bin/" + program).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(installed + "/only-in-old"));
    // The older copy went first, then the downloaded one.
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Trash/files/tallomar/only-in-old"));
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Trash/files/tallomar.2/bin/" + program));
    EXPECT_EQ(QDir(home + "/Applications").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"tallomar"});
}
