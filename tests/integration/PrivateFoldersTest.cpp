// The suites and the programs they start (the window manager keeps a log in its cache) write
// only into the folders scripts/test made for this run, never into the user's own.
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

TEST(PrivateFolders, EveryUserFolderLiesInTheRunsOwnSandbox)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    ASSERT_FALSE(environment.value("HOME").isEmpty());
    const QString sandbox = QFileInfo(environment.value("HOME")).dir().absolutePath();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = environment.value(variable);
        EXPECT_TRUE(folder.startsWith(sandbox + "/")) << variable << "=" << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << variable;
    }
}
