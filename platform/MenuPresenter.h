#pragma once

#include "platform/MenuItem.h"
#include "platform/Rect.h"

#include <optional>
#include <vector>

namespace platform {

// Pops up a menu and waits for the user, as a menu of the desktop does.
class MenuPresenter {
public:
    virtual ~MenuPresenter() = default;
    // Opens below `anchor` when given, else at the pointer. Answers the id of the chosen
    // row, or nothing when the menu was dismissed.
    virtual std::optional<QString> popUp(const std::vector<MenuItem>& items, std::optional<Rect> anchor) = 0;
};

} // namespace platform
