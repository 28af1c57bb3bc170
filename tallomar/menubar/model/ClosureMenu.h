#pragma once

#include "platform/MenuItem.h"
#include "tallomar/menubar/model/ClosureMenuItem.h"

#include <vector>

namespace platform {
class MenuPresenter;
}

namespace tallomar {

// A menu of ClosureMenuItems, shown by the desktop's menus on its own or as a submenu.
class ClosureMenu {
public:
    void add(ClosureMenuItem item) { items_.push_back(std::move(item)); }
    const std::vector<ClosureMenuItem>& items() const { return items_; }

    // The rows for the desktop, their ids under `prefix` so that the menu can be nested in another.
    std::vector<platform::MenuItem> rows(const QString& prefix = {}) const;
    // Runs the item that an id of rows(prefix) names; false for any other id.
    bool fire(const QString& id, const QString& prefix = {}) const;
    // Pops up at the pointer and runs the item chosen, if any.
    void popUp(platform::MenuPresenter& presenter) const;

private:
    std::vector<ClosureMenuItem> items_;
};

} // namespace tallomar
