#include "platform/native/DesktopWorkspace.h"
#include "support/StderrLines.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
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

// An address the desktop cannot open is told in one line, without its query (a hand-off code),
// fragment or user; one that opens is told nothing. The handler gets the whole address.
TEST(DesktopWorkspace, AnAddressThatDoesNotOpenIsToldInOneLineWithoutItsSecrets)
{
    const QUrl page("https://ana:clave@panel.example/v1/entrar?code=SECRETO&a=/ganancias#SECRETO");
    const QString shown = "https://panel.example/v1/entrar";
    struct Case {
        const char* name;
        const char* handler; // the body of the xdg-open in the program folder; none when null
        bool answer;
        QStringList lines;
    };
    const Case cases[] = {
        {"no handler", nullptr, false, {"[navegador] no se pudo abrir " + shown + ": no hay xdg-open"}},
        {"handler fails", "exit 3", true, {"[navegador] no se pudo abrir " + shown + ": xdg-open falló"}},
        {"handler dies", "kill -KILL $$", true, {"[navegador] no se pudo abrir " + shown + ": xdg-open falló"}},
        {"handler opens it", "exit 0", true, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        if (test.handler) {
            QFile handler(folder.filePath("xdg-open"));
            ASSERT_TRUE(handler.open(QIODevice::WriteOnly));
            handler.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.address\"\n%1\n").arg(test.handler).toUtf8());
            handler.close();
            handler.setPermissions(handler.permissions() | QFile::ExeOwner);
        }
        platform::native::DesktopWorkspace workspace(QStringList{folder.path()});

        bool answer = false;
        const QStringList lines = testsupport::stderrLinesDuring([&] {
            answer = workspace.openURL(page);
            EXPECT_TRUE(QTest::qWaitFor([] { return qApp->findChildren<QProcess*>().isEmpty(); }, 5000));
        });

        EXPECT_EQ(answer, test.answer);
        EXPECT_EQ(lines.join('\n').toStdString(), test.lines.join('\n').toStdString());
        if (test.handler) {
            QFile address(folder.filePath("xdg-open.address"));
            ASSERT_TRUE(address.open(QIODevice::ReadOnly));
            EXPECT_EQ(QUrl::fromEncoded(address.readAll()), page);
        }
    }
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
