/*
 * Builds a QMenu from the item tree, runs it and returns the id of the chosen row. A choice
 * arrives in one of two ways: as the action `exec` returns, or through the event filter that
 * `addItems` puts on every menu and submenu, which records the id and closes the popups. Ids
 * travel as the actions' data.
 */
#include "platform/native/QtMenuPresenter.h"

#include "platform/native/QtGlobalCoordinates.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>

namespace platform::native {

namespace {

// Key equivalents choose their row while the menu is open, as the desktop's menus do; an
// open QMenu would leave them to the window behind it.
class KeyEquivalents final : public QObject {
public:
    std::optional<QString> chosen;

    void watch(QMenu& menu) { menu.installEventFilter(this); }

    void add(QAction* action) { actions_.push_back(action); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : actions_) {
            if (action->isEnabled() && action->shortcut() == pressed) {
                chosen = action->data().toString();
                // Submenus are popups of their own, so closing goes on until none is left; that
                // ends the `exec` in `popUp`.
                while (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                return true;
            }
        }
        return false;
    }

private:
    std::vector<QAction*> actions_;
};

void addItems(QMenu& menu, const std::vector<MenuItem>& items, bool reachable, KeyEquivalents& keys)
{
    // Each level needs the filter, since key presses go to the topmost popup, which may be a
    // submenu.
    keys.watch(menu);
    for (const MenuItem& item : items) {
        if (item.isSeparator) {
            menu.addSeparator();
            continue;
        }
        if (!item.submenu.empty()) {
            QMenu* submenu = menu.addMenu(item.title);
            submenu->menuAction()->setEnabled(item.enabled);
            addItems(*submenu, item.submenu, reachable && item.enabled, keys);
            continue;
        }
        QAction* action = menu.addAction(item.title);
        action->setData(item.id);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        if (!item.keyEquivalent.isEmpty()) {
            action->setShortcut(QKeySequence("Ctrl+" + item.keyEquivalent));
            // An enabled row inside a disabled submenu still shows its shortcut but is not
            // registered, so the key cannot choose what the pointer could not reach.
            if (reachable)
                keys.add(action);
        }
    }
}

} // namespace

std::optional<QString> QtMenuPresenter::popUp(const std::vector<MenuItem>& items, std::optional<Rect> anchor)
{
    QMenu menu;
    KeyEquivalents keys;
    addItems(menu, items, true, keys);
    // With y pointing up, `minY` is the anchor's lower edge, so the menu opens beneath it.
    const QPoint at = anchor ? toQtPoint(anchor->minX(), anchor->minY()) : QCursor::pos();
    const QAction* chosen = menu.exec(at);
    // Asked first, because a menu closed by a shortcut makes `exec` return null, just as a
    // dismissal does.
    if (keys.chosen)
        return keys.chosen;
    if (!chosen)
        return std::nullopt;
    return chosen->data().toString();
}

} // namespace platform::native
