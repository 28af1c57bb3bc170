#include "platform/native/DesktopWorkspace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DesktopWorkspace, WithoutASettingsProgramTheAnswerIsFalse)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    platform::native::DesktopWorkspace workspace(QStringList{empty.path()});
    EXPECT_FALSE(workspace.openPanelSettings());
}
