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

// A copy started from a downloads folder moves into the applications folder: the older copy
// there is replaced (into the trash), the moved one started, and it runs once the mover has left
// the claim; the downloaded folder is trashed. The same program running in another session (a
// runtime folder, so a claim, of its own) runs on: copies outside this copy's claim are not its
// own to quit. Real processes.
TEST(MoveRelaunch, TheMovedCopyRunsOnceTheMoverLeftAndAnotherSessionsCopyRunsOn)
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

    QTemporaryDir thisSession;
    QTemporaryDir otherSession;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.remove("XDG_DATA_HOME");
    environment.insert("XDG_RUNTIME_DIR", otherSession.path());

    QProcess elsewhere;
    elsewhere.setProcessEnvironment(environment);
    elsewhere.start(installed + "/bin/" + program, {"--stay"});
    ASSERT_TRUE(elsewhere.waitForStarted());
    const QByteArray elsewhereNote = QByteArray::number(elsewhere.processId()) + ' ' + installed.toUtf8();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasNote(home, elsewhereNote); }, 10000));

    environment.insert("XDG_RUNTIME_DIR", thisSession.path());
    QProcess mover;
    mover.setProcessEnvironment(environment);
    mover.start(downloaded + "/bin/" + program);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mover.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(mover.exitCode(), 0) << mover.readAllStandardError().toStdString();

    // Two notes and the empty rest after the last line feed. The moved copy notes only once it
    // holds the claim, which it waited for the mover to leave.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteLines(home).size() >= 3; }, 15000)) << "the moved copy ran";
    const auto lines = noteLines(home);
    EXPECT_NE(lines[1], elsewhereNote);
    EXPECT_TRUE(lines[1].endsWith(' ' + installed.toUtf8())) << lines[1].toStdString();
    EXPECT_EQ(elsewhere.state(), QProcess::Running) << "another session's copy was quit";

    EXPECT_FALSE(QFileInfo::exists(downloaded));
    EXPECT_TRUE(QFileInfo(installed + "/bin/" + program).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(installed + "/only-in-old"));
    // The older copy went first, then the downloaded one.
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Trash/files/tallomar/only-in-old"));
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Trash/files/tallomar.2/bin/" + program));
    EXPECT_EQ(QDir(home + "/Applications").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"tallomar"});

    elsewhere.terminate();
    elsewhere.waitForFinished(10000);
}
