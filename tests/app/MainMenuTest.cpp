/*
 * Installs the menu with a quit callback that counts its calls, then simulates key presses on a
 * line edit to see which reach the callback, first while the menu's owner lives, then after its
 * destruction.
 */
#include "tallomar/app/MainMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using tallomar::MainMenu;

TEST(MainMenuTest, ControlQQuitsAndTheEditKeysActOnTheFocusedField)
{
    QObject owner;
    int quits = 0;
    const MainMenu* menu = MainMenu::install([&] { ++quits; }, &owner);
    ASSERT_EQ(menu->items().size(), 6u);
    EXPECT_EQ(menu->items().front().title, "Salir de tallomar");
    EXPECT_EQ(menu->items().front().keys, QKeySequence(Qt::CTRL | Qt::Key_Q));

    QLineEdit field;
    field.show();
    field.activateWindow();
    // Qt matches shortcuts against the active window, so no key is sent before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setFocus();

    QApplication::clipboard()->setText("hola");
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "hola");
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "");
    // Ctrl+A then Ctrl+X emptied the field in one edit, so a single undo brings back "hola".
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "hola");
    EXPECT_EQ(quits, 0);

    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

TEST(MainMenuTest, TheKeysEndWithTheirOwner)
{
    int quits = 0;
    {
        // Declared in an inner block so it dies before the Ctrl+Q below, while quits outlives it.
        QObject owner;
        MainMenu::install([&] { ++quits; }, &owner);
    }
    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 0);
}
