/*
 * Records each menu, then returns the chosen id only if a depth-first search finds it on a row
 * that can be picked.
 */
#include "platform/sim/FakeMenuPresenter.h"

namespace platform::sim {

namespace {

bool canChoose(const std::vector<MenuItem>& items, const QString& id)
{
    for (const MenuItem& item : items) {
        if (item.isSeparator || !item.enabled)
            continue;
        // A row with a submenu is judged by its children alone; its own id never matches.
        if (item.submenu.empty() ? item.id == id : canChoose(item.submenu, id))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> FakeMenuPresenter::popUp(const std::vector<MenuItem>& items, std::optional<Rect> anchor)
{
    shown.push_back({items, anchor});
    if (choice && canChoose(items, *choice))
        return choice;
    return std::nullopt;
}

} // namespace platform::sim
