#include "platform/native/QtMenuPresenter.h"

#include "platform/native/QtGlobalCoordinates.h"

#include <QCursor>
#include <QMenu>

namespace platform::native {

namespace {

void addItems(QMenu& menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        if (item.isSeparator) {
            menu.addSeparator();
            continue;
        }
        if (!item.submenu.empty()) {
            QMenu* submenu = menu.addMenu(item.title);
            submenu->menuAction()->setEnabled(item.enabled);
            addItems(*submenu, item.submenu);
            continue;
        }
        QAction* action = menu.addAction(item.title);
        action->setData(item.id);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
}

} // namespace

std::optional<QString> QtMenuPresenter::popUp(const std::vector<MenuItem>& items, std::optional<Rect> anchor)
{
    QMenu menu;
    addItems(menu, items);
    const QPoint at = anchor ? toQtPoint(anchor->minX(), anchor->minY()) : QCursor::pos();
    const QAction* chosen = menu.exec(at);
    if (!chosen)
        return std::nullopt;
    return chosen->data().toString();
}

} // namespace platform::native
