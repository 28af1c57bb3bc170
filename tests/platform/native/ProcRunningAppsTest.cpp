/*
 * Checks how running programs are recognised, from plain text up to live processes. The first two
 * tests cover the two translations, from a control group line to a desktop id and from a Linux
 * name to the identifier being watched. The others start real child processes and look them up by
 * process id in applications(), which lists other processes too. Two of them keep one object
 * through several looks, because what it said earlier must not outlive a change of program or the
 * end of a process.
 */
#include "platform/native/ProcRunningApps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::native::ProcRunningApps;

TEST(ProcRunningApps, DesktopIdsFromTheLaunchersScopes)
{
    // The id is what remains without "app-", the launcher's name and the closing number:
    // "app-gnome-slack-40211.scope" gives "slack". In a service it ends at the "@". Hyphens
    // separate the parts, so one inside an id is written \x2d and has to be turned back. A scope
    // without a number, such as "app-broken.scope", gives no id.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-us.zoom.Zoom-1234.scope\n",
         QString("us.zoom.Zoom")},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-slack-40211.scope\n", QString("slack")},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal@3.service\n",
         QString("org.gnome.Terminal")},
        {"0::/user.slice/.../app.slice/app-kde-com.obsproject.Studio-7.scope", QString("com.obsproject.Studio")},
        {"0::/user.slice/.../app.slice/app-gnome-my\\x2dtool-12.scope", QString("my-tool")},
        {"12:cpu:/x\n0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/user.slice/.../app.slice/app-broken.scope", std::nullopt},
        {"0::/system.slice/cron.service\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [cgroup, expected] : cases)
        EXPECT_EQ(ProcRunningApps::desktopIdFromCgroup(cgroup), expected) << cgroup.toStdString();
}

TEST(ProcRunningApps, LinuxNamesOfWatchedProgramsMapToTheirIdentifiers)
{
    // The match is exact and minds upper and lower case: "obs" is known, "OBS" is not.
    EXPECT_EQ(ProcRunningApps::aliasFor("us.zoom.Zoom"), QString("us.zoom.xos"));
    EXPECT_EQ(ProcRunningApps::aliasFor("obs"), QString("com.obsproject.obs-studio"));
    EXPECT_EQ(ProcRunningApps::aliasFor("OBS"), std::nullopt);
    EXPECT_EQ(ProcRunningApps::aliasFor("chrome"), std::nullopt); // the whole browser is not watched
}

TEST(ProcRunningApps, ListsTheUsersProcessesUnderTheirApplicationIdentifiers)
{
    // A program whose executable carries a watched program's Linux name.
    QTemporaryDir dir;
    // Only the file name makes this copy of sleep look like the watched program.
    const QString obs = dir.filePath("obs");
    ASSERT_TRUE(QFile::copy("/bin/sleep", obs));
    QProcess process;
    process.start(obs, {"30"});
    // The process id is valid only once the process has started.
    ASSERT_TRUE(process.waitForStarted());

    const auto apps = ProcRunningApps().applications();
    // Returns an iterator into apps, so that list must be kept as long as the result is used.
    const auto find = [&](qint64 pid) {
        return std::find_if(apps.begin(), apps.end(), [&](const auto& app) { return app.pid == pid; });
    };
    const auto watched = find(process.processId());
    ASSERT_NE(watched, apps.end());
    EXPECT_EQ(watched->name, "obs");
    EXPECT_EQ(watched->applicationId, QString("com.obsproject.obs-studio"));
    const auto self = find(QCoreApplication::applicationPid());
    ASSERT_NE(self, apps.end());
    EXPECT_EQ(self->name, QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    process.kill();
    process.waitForFinished();
}

TEST(ProcRunningApps, ALaterLookSeesAProcessThatBecameAnotherProgramAndForgetsOneThatEnded)
{
    // A launcher script that waits for a line, then becomes the watched program in place.
    QTemporaryDir dir;
    const QString obs = dir.filePath("obs");
    ASSERT_TRUE(QFile::copy("/bin/sleep", obs));
    QProcess launcher;
    // The shell takes the argument after the script as $0, so the path needs no quoting inside it.
    // exec replaces the program but keeps the process id, which is the change this test is about.
    launcher.start("/bin/sh", {"-c", "read line; exec \"$0\" 30", obs});
    ASSERT_TRUE(launcher.waitForStarted());
    const qint64 pid = launcher.processId();

    // The same object serves each look, so anything it remembers about the process is put to the
    // test.
    const ProcRunningApps running;
    const auto appOf = [&]() -> std::optional<platform::RunningApps::App> {
        for (const auto& app : running.applications())
            if (app.pid == pid)
                return app;
        return std::nullopt;
    };
    // Looks more than once while the process is still a shell, so that its old answer has had time
    // to settle before the change.
    for (int look = 0; look < 3; ++look) {
        const auto before = appOf();
        ASSERT_TRUE(before);
        EXPECT_EQ(before->applicationId, std::nullopt);
    }

    launcher.write("go\n");
    const QString exe = QString("/proc/%1/exe").arg(pid);
    // The written line goes out while the event loop runs, and exec happens some time later.
    // Looking before the link points to "obs" could still find the shell.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(QFile::symLinkTarget(exe)).fileName() == "obs"; }));
    const auto after = appOf();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, "obs");
    EXPECT_EQ(after->applicationId, QString("com.obsproject.obs-studio"));

    launcher.kill();
    // Also collects the ended child, without which it would stay in /proc as a zombie.
    launcher.waitForFinished();
    EXPECT_FALSE(appOf());
}

TEST(ProcRunningApps, AProcessWithoutAnExecutableKeepsItsNameUntilItIsGone)
{
    // A child that ended and was not waited for: its executable link is gone, its name stays.
    const pid_t zombie = ::fork();
    // Leaves without the exit handlers and buffered output that the child inherited from the test
    // process.
    if (zombie == 0)
        ::_exit(0);
    ASSERT_GT(zombie, 0);
    const auto state = [&] {
        QFile stat(QString("/proc/%1/stat").arg(zombie));
        // The third field is the state, as in "1234 (name) Z". Splitting at spaces works as long
        // as the program's name has none.
        return stat.open(QIODevice::ReadOnly) ? stat.readAll().split(' ').value(2) : QByteArray();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == "Z"; }));
    // A forked child keeps its parent's name, so the expected one is read from this process. The
    // kernel cuts it to 15 characters, so the file name would not do.
    QFile comm("/proc/self/comm");
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const QString name = QString::fromUtf8(comm.readAll()).trimmed();

    const ProcRunningApps running;
    const auto listed = [&] {
        const auto apps = running.applications();
        return std::any_of(apps.begin(), apps.end(), [&](const auto& app) { return app.pid == zombie && app.name == name; });
    };
    // Repeated, because a later look must not drop the process for its missing executable.
    for (int look = 0; look < 4; ++look)
        EXPECT_TRUE(listed()) << look;
    ::waitpid(zombie, nullptr, 0);
    // Once it has been waited for, the kernel removes its entry from /proc.
    EXPECT_FALSE(listed());
}
