#include "platform/native/FolderExchange.h"
#include "support/SyscallTrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::native::exchangeFolders;

namespace {

// Set in the copy of this test that runs under the tracer: the two paths to swap.
constexpr const char* swapVariable = "TALLOMAR_TEST_EXCHANGE";

} // namespace

// A power cut must not undo an installed update: the swap is synced in both folders it changed.
TEST(FolderExchange, SwapsAndSyncsBothFolders)
{
    if (const QStringList paths = qEnvironmentVariable(swapVariable).split('\n'); paths.size() == 2) {
        ASSERT_TRUE(exchangeFolders(paths[0], paths[1]));
        return;
    }
    QTemporaryDir root;
    const QString staged = root.filePath("Applications/.tallomar.update/tallomar");
    const QString installed = root.filePath("Applications/tallomar");
    ASSERT_TRUE(QDir().mkpath(staged + "/nueva"));
    ASSERT_TRUE(QDir().mkpath(installed + "/vieja"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(swapVariable, staged + '\n' + installed);

    const auto trace = testsupport::SyscallTrace::run(QCoreApplication::applicationFilePath(),
                                                      {"--gtest_filter=FolderExchange.SwapsAndSyncsBothFolders"},
                                                      "renameat2,fsync,fdatasync", environment);
    if (!trace.traced)
        GTEST_SKIP() << trace.whyNot.toStdString();

    ASSERT_EQ(trace.exitCode, 0) << trace.lines.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(installed + "/nueva"));
    EXPECT_TRUE(QFileInfo::exists(staged + "/vieja"));
    const qsizetype swap = trace.find("renameat2\\(.*RENAME_EXCHANGE\\) = 0");
    ASSERT_GE(swap, 0) << trace.lines.join('\n').toStdString();
    EXPECT_TRUE(trace.folderSyncedAfter(swap, root.filePath("Applications")));
    EXPECT_TRUE(trace.folderSyncedAfter(swap, root.filePath("Applications/.tallomar.update")));
}
