#include "platform/native/DialogUpdateWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

using platform::UpdateChoice;

namespace {

QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QAbstractButton* button(QMessageBox& box, const QString& label)
{
    for (QAbstractButton* candidate : box.buttons()) {
        if (candidate->text() == label)
            return candidate;
    }
    return nullptr;
}

} // namespace

TEST(DialogUpdateWindows, FoundUpdateShowsNotesAsPlainTextAndAnswersEachButton)
{
    platform::native::DialogUpdateWindows windows;
    const platform::UpdateRelease release{"2.0.0", QUrl("https://example.com/a.tar"), 1, QByteArray(64, 'x'),
                                          "Más rápido.\n<a href=\"https://example.com\">enlace</a>"};
    const std::vector<std::pair<QString, UpdateChoice>> rows{
        {"Instalar", UpdateChoice::install}, {"Más tarde", UpdateChoice::later}, {"Omitir esta versión", UpdateChoice::skip}};
    for (const auto& [label, expected] : rows) {
        std::vector<UpdateChoice> answers;
        windows.showFound(release, "1.0.0", true, [&](UpdateChoice choice) { answers.push_back(choice); });
        QMessageBox* box = openBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_TRUE(box->text().contains(release.notes));
        if (label == "Instalar") {
            QDir renders(QCoreApplication::applicationDirPath());
            renders.mkpath("renders");
            box->grab().save(renders.filePath("renders/update-found.png"));
        }
        ASSERT_TRUE(button(*box, label)) << label.toStdString();
        button(*box, label)->click();
        QTest::qWait(0);
        EXPECT_EQ(answers, std::vector<UpdateChoice>{expected}) << label.toStdString();
        EXPECT_FALSE(openBox());
    }
}
