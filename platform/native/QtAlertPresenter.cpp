#include "platform/native/QtAlertPresenter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>

namespace platform::native {

namespace {

// QMessageBox turns Escape and the window's close into a click on a button it picks, or
// ignores them; here both close the alert without a choice.
class DismissWatch final : public QObject {
public:
    explicit DismissWatch(QDialog& dialog) : dialog_(dialog) { dialog.installEventFilter(this); }
    bool dismissed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool escape = event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (watched == &dialog_ && (escape || event->type() == QEvent::Close)) {
            dismissed = true;
            dialog_.done(QDialog::Rejected);
            return true;
        }
        return false;
    }

private:
    QDialog& dialog_;
};

} // namespace

std::optional<int> QtAlertPresenter::run(const Alert& alert)
{
    QMessageBox box(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::Information,
                    QString(), alert.title);
    box.setTextFormat(Qt::PlainText);
    // Shown as written: rich text only in the form that displays the plain text as is.
    box.setInformativeText(Qt::convertFromPlainText(alert.text));
    std::vector<QPushButton*> buttons;
    for (const Alert::Button& button : alert.buttons) {
        // One role for all, so that the desktop's button order does not reorder them.
        QPushButton* pushButton = box.addButton(button.title, QMessageBox::ActionRole);
        if (button.destructive) {
            QPalette palette = pushButton->palette();
            palette.setColor(QPalette::ButtonText, Qt::red);
            pushButton->setPalette(palette);
        }
        buttons.push_back(pushButton);
    }
    if (!buttons.empty())
        box.setDefaultButton(buttons.front());
    DismissWatch watch(box);
    box.exec();
    if (watch.dismissed)
        return std::nullopt;
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    if (chosen == buttons.end())
        return std::nullopt;
    return int(chosen - buttons.begin());
}

} // namespace platform::native
