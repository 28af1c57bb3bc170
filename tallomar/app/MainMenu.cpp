/*
 * Handles the shortcuts through an event filter on the whole application. Each key press sent to a
 * widget is compared with the items: the one without a slot quits, the others invoke their slot by
 * name on the focused widget.
 */
#include "tallomar/app/MainMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tallomar {

// Quitting must stay the first item, since the fallback key below is given to items_.front().
MainMenu::MainMenu(std::function<void()> quit, QObject* owner)
    : QObject(owner)
    , quit_(std::move(quit))
    , items_{{"Salir de tallomar", QKeySequence::Quit},
             {"Deshacer", QKeySequence::Undo, "undo"},
             {"Cortar", QKeySequence::Cut, "cut"},
             {"Copiar", QKeySequence::Copy, "copy"},
             {"Pegar", QKeySequence::Paste, "paste"},
             {"Seleccionar todo", QKeySequence::SelectAll, "selectAll"}}
{
    // Some platforms' themes give Quit no key; the menu still quits on Control-Q.
    if (items_.front().keys.isEmpty())
        items_.front().keys = QKeySequence(Qt::CTRL | Qt::Key_Q);
    qApp->installEventFilter(this);
}

MainMenu* MainMenu::install(std::function<void()> quit, QObject* owner)
{
    return new MainMenu(std::move(quit), owner);
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const Item& item : items_) {
        if (item.keys != pressed)
            continue;
        if (!item.editSlot) {
            quit_();
            return true;
        }
        // A text widget answers its own edit keys; others get the matching slot, if they have one.
        QWidget* focus = QApplication::focusWidget();
        // Qt offers an unhandled press to the parent widgets in turn, and each delivery passes
        // through here. Acting only on the focused widget's own delivery keeps one press from
        // being handled again for a parent.
        if (!focus || focus != watched)
            return false;
        // The lookup needs the full signature, such as "paste()". A widget without that slot gets
        // the press as usual.
        if (focus->metaObject()->indexOfMethod(QByteArray(item.editSlot) + "()") < 0)
            return false;
        // True once the slot was invoked, which consumes the press so that the widget does not act
        // on it a second time.
        return QMetaObject::invokeMethod(focus, item.editSlot);
    }
    return false;
}

} // namespace tallomar
