#pragma once

#include <QString>
#include <vector>

namespace platform {

// One row of a pop-up menu: a separator, an entry that can be chosen, or an entry that opens
// a submenu.
struct MenuItem {
    QString id{}; // what the menu reports when this row is chosen
    QString title{};
    QString keyEquivalent{}; // a key that chooses the row with the command modifier held ("q")
    bool enabled = true;
    bool checked = false;
    bool isSeparator = false;
    std::vector<MenuItem> submenu{};

    static MenuItem separator() { return {.isSeparator = true}; }

    bool operator==(const MenuItem&) const = default;
};

} // namespace platform
