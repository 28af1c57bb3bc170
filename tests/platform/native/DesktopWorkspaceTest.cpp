#include "platform/native/DesktopWorkspace.h"
#include "support/StderrLines.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

TEST(DesktopWorkspace, WithoutASettingsProgramTheAnswerIsFalse)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    platform::native::DesktopWorkspace workspace(QStringList{empty.path()});
    EXPECT_FALSE(workspace.openPanelSettings());
}

// A window of ours comes to the front with the focus; a panel, which never takes the focus, is
// left where it stands, and asking it to would only be warned about.
TEST(DesktopWorkspace, BringsForwardOnlyWindowsThatTakeTheFocus)
{
    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    panel.show();
    QWidget settings;
    settings.setAttribute(Qt::WA_ShowWithoutActivating);
    settings.show();
    ASSERT_NE(QGuiApplication::focusWindow(), settings.windowHandle());
    platform::native::DesktopWorkspace workspace;

    const QStringList warnings = testsupport::stderrLinesDuring([&] { workspace.activateApplication(); });
    EXPECT_TRUE(warnings.filter("requestActivate").isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == settings.windowHandle(); }, 5000));
}
