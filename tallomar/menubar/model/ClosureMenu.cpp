/*
 * Translates between closure items and desktop menu rows: an id is the prefix followed by the
 * item's position, and firing parses that position back. Items are only ever appended, so an id
 * keeps naming the same item.
 */
#include "tallomar/menubar/model/ClosureMenu.h"

#include "platform/MenuPresenter.h"

namespace tallomar {

std::vector<platform::MenuItem> ClosureMenu::rows(const QString& prefix) const
{
    std::vector<platform::MenuItem> result;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Separators take up a position too: in item, separator, item, the last row's id ends in
        // 2.
        if (items_[i].isSeparator())
            result.push_back(platform::MenuItem::separator());
        else
            result.push_back({.id = prefix + QString::number(i), .title = items_[i].title()});
    }
    return result;
}

bool ClosureMenu::fire(const QString& id, const QString& prefix) const
{
    if (!id.startsWith(prefix))
        return false;
    bool isNumber = false;
    const qsizetype index = id.mid(prefix.size()).toLongLong(&isNumber);
    // The index must be checked before items_ is read with it.
    if (!isNumber || index < 0 || index >= qsizetype(items_.size()) || items_[index].isSeparator())
        return false;
    items_[index].fire();
    return true;
}

void ClosureMenu::popUp(platform::MenuPresenter& presenter) const
{
    if (const auto chosen = presenter.popUp(rows(), std::nullopt))
        fire(*chosen);
}

} // namespace tallomar
