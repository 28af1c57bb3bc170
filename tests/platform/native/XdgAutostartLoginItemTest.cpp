/*
 * Runs the login item against a temporary home, with HOME and XDG_CONFIG_HOME set in a fake
 * environment, and judges it by the desktop file it leaves there. Tests create a small script as
 * the program, register it, then edit the entry or delete the script to imitate a user or an
 * update. The item's answers must follow what is on disk at that moment, so two items with the
 * same name but different programs share one entry and can disagree about its status.
 */
#include "platform/native/XdgAutostartLoginItem.h"
#include "platform/sim/FakeEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using platform::LoginItem;
using platform::native::XdgAutostartLoginItem;
using Status = LoginItem::Status;

namespace {

// GoogleTest builds a new fixture for each test, so a test starts with an empty home and no entry
// from another one.
struct AutostartFolder : ::testing::Test {
    QTemporaryDir home;
    platform::sim::FakeEnvironment environment;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // from an invalid folder.
        ASSERT_TRUE(home.isValid());
        environment.set("HOME", home.path());
        environment.set("XDG_CONFIG_HOME", home.filePath("config"));
    }

    // An executable script that leaves a file named "started" beside itself when run.
    QString makeProgram(const QString& folder)
    {
        // The blank in the file name means that even the plain folders give a path that needs
        // quoting in the entry. Calling this again for the same folder writes the script anew,
        // which the row loop below relies on after deleting it.
        const QString dir = home.filePath(folder);
        // EXPECT is used here because the ASSERT macros return without a value and can't stand in
        // a function that returns a QString.
        EXPECT_TRUE(QDir().mkpath(dir));
        QFile script(dir + "/run me");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The script finds its folder through $0, so the mark lands beside it whatever working
        // directory the launcher chooses. The inner quotes keep a folder with blanks or a dollar
        // sign in one piece.
        script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        return script.fileName();
    }

    // Replaces text in a written entry. If "from" isn't in the file, nothing changes and nothing
    // fails here; the status check that follows has to catch it. The strings passed in must
    // therefore match what registerItem writes, letter for letter.
    static void rewrite(const QString& path, const QString& from, const QString& to)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString contents = QString::fromUtf8(file.readAll()).replace(from, to);
        // QFile refuses to open a file that is already open, so it is closed before the change
        // from reading to writing.
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents.toUtf8());
    }
};

} // namespace

TEST_F(AutostartFolder, TheEntryAppearsAndGoes)
{
    XdgAutostartLoginItem item(environment, makeProgram("bin"), "tallomar");
    // The third constructor argument gives the file its name, and the folder comes from
    // XDG_CONFIG_HOME, not from a default below HOME.
    EXPECT_EQ(item.path(), home.filePath("config/autostart/tallomar.desktop"));
    EXPECT_EQ(item.status(), Status::notRegistered);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_TRUE(QFile::exists(item.path()));
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_EQ(item.registerItem(), std::nullopt) << "registering again is harmless";

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(item.path()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "nothing to remove is no failure";
}

// The desktop's own launcher reads the entry and starts the program, whatever its path holds.
TEST_F(AutostartFolder, TheDesktopStartsTheProgramFromTheEntry)
{
    // In a raw string the \n stays a backslash and an n. The folder name thus brings together
    // blanks, both kinds of quote, a dollar sign, backticks and a backslash, which the entry must
    // carry unchanged to the launcher.
    const QString program = makeProgram(R"(apps/it's a "quoted" $HOME `date` \n folder)");
    XdgAutostartLoginItem item(environment, program, "tallomar");
    ASSERT_EQ(item.registerItem(), std::nullopt);

    // Needs the gio tool on the machine: execute returns a negative number when it can't be
    // started. A zero only tells that gio ended well, so the script's own mark is looked for
    // afterwards.
    ASSERT_EQ(QProcess::execute("gio", {"launch", item.path()}), 0);
    const QString started = QFileInfo(program).absolutePath() + "/started";
    // The program may still be starting when gio returns. The loop looks every 10 ms and ends as
    // soon as the mark exists, or after five seconds.
    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(started) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(started)) << "the launcher did not start " << program.toStdString();
}

TEST_F(AutostartFolder, StatusFollowsTheEntryAndTheProgram)
{
    const QString program = makeProgram("bin");
    XdgAutostartLoginItem item(environment, program, "tallomar");
    ASSERT_EQ(item.registerItem(), std::nullopt);

    rewrite(item.path(), "X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false");
    EXPECT_EQ(item.status(), Status::requiresApproval) << "switched off in the desktop's settings";
    // Works on the result of the previous change: the line that says false becomes Hidden=true, so
    // the entry now has no enabled line and Hidden alone decides.
    rewrite(item.path(), "X-GNOME-Autostart-enabled=false", "Hidden=true");
    EXPECT_EQ(item.status(), Status::requiresApproval) << "hidden by the user";

    // Same entry name, other program: the file exists but its Exec line names the copy in "bin".
    // Registering then makes the entry point to this copy.
    XdgAutostartLoginItem moved(environment, makeProgram("elsewhere"), "tallomar");
    EXPECT_EQ(moved.status(), Status::notRegistered) << "an entry that starts another copy";
    ASSERT_EQ(moved.registerItem(), std::nullopt);
    EXPECT_EQ(moved.status(), Status::enabled);

    // No program was ever created at this path. That outranks the entry, which exists and is
    // enabled for the other copy.
    XdgAutostartLoginItem missing(environment, home.filePath("gone/tallomar"), "tallomar");
    EXPECT_EQ(missing.status(), Status::notFound);
    EXPECT_NE(missing.registerItem(), std::nullopt);
}

TEST_F(AutostartFolder, AFolderThatCannotBeWrittenFailsTheRegistration)
{
    QFile blocker(home.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    XdgAutostartLoginItem item(environment, makeProgram("bin"), "tallomar");
    const auto failure = item.registerItem();
    ASSERT_NE(failure, std::nullopt);
    EXPECT_TRUE(failure->contains("autostart/tallomar.desktop"));
    // The program itself exists, so the answer is notRegistered and not notFound.
    EXPECT_EQ(item.status(), Status::notRegistered);
}

// A copy moved or updated into another folder takes over the entry that started the old one,
// once the old one has left its place; an entry the user switched off, one not in the form we
// write, and one whose copy is still there (an older copy run from the downloads, a newer one
// whose move was declined) are left as they are.
TEST_F(AutostartFolder, FollowingTheProgramRewritesOnlyAnEnabledEntryOfOursWhoseCopyHasGone)
{
    // An empty "from" leaves the entry as registered. The last two members have defaults, so most
    // rows describe an old copy that has gone from the folder "old".
    struct Row {
        const char* what;
        QString from, to; // a change to the entry written for the old copy
        bool followed;
        bool oldCopyGone = true;
        QString oldFolder = "old";
    };
    // The line as registration writes it, with the whole path in double quotes. Rows that replace
    // it depend on this exact form.
    const QString oldExec = "Exec=\"" + home.filePath("old") + "/run me\"";
    const std::vector<Row> rows{
        {"ours, for the old copy", {}, {}, true},
        {"ours, for an old copy in a folder whose name needs quoting", {}, {}, true, true, R"(viejo "$HOME" `x` \ 100%)"},
        {"the old copy still in its place", {}, {}, false, false},
        {"switched off", "X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false", false},
        {"hidden", "Terminal=false", "Hidden=true", false},
        {"another program", oldExec, "Exec=\"/usr/bin/otro\"", false},
        {"with arguments", oldExec, oldExec + " --oculto", false},
        {"unquoted", oldExec, "Exec=" + home.filePath("old") + "/run\\sme", false},
        {"another name", "Name=tallomar", "Name=Otro", false},
    };
    // Made once, before the loop, and never removed, so the new copy is present in each row.
    const QString newProgram = makeProgram("new");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The script must exist while it is registered, since registering a missing program fails;
        // only afterwards may it be deleted. Registering again also replaces the entry that the
        // previous row changed.
        const QString oldProgram = makeProgram(row.oldFolder);
        XdgAutostartLoginItem old(environment, oldProgram, "tallomar");
        ASSERT_EQ(old.registerItem(), std::nullopt);
        if (row.oldCopyGone)
            QFile::remove(oldProgram); // gone to the trash
        if (!row.from.isEmpty())
            rewrite(old.path(), row.from, row.to);
        QFile entry(old.path());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        // Read after the row's change, so the comparison below shows only what followProgram did.
        const QByteArray before = entry.readAll();
        entry.close();

        XdgAutostartLoginItem item(environment, newProgram, "tallomar");
        // Leaving an entry alone is success too, so the return value can't tell the cases apart;
        // the status and the bytes do.
        EXPECT_EQ(item.followProgram(), std::nullopt);

        EXPECT_EQ(item.status() == Status::enabled, row.followed);
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        EXPECT_EQ(entry.readAll() == before, !row.followed);
    }

    // No entry (the user turned it off here): none is made.
    XdgAutostartLoginItem item(environment, newProgram, "tallomar");
    // The last row left an entry with another name that starts the old copy. Unregistering removes
    // it all the same, which gives the empty folder this case needs.
    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.followProgram(), std::nullopt);
    EXPECT_FALSE(QFile::exists(item.path()));
}
