#pragma once

#include "platform/MenuPresenter.h"

namespace platform::sim {

// Records every menu and picks the row whose id `choice` names, as a user would: only an
// enabled row that is reachable (not inside a disabled submenu). Nothing otherwise.
class FakeMenuPresenter final : public MenuPresenter {
public:
    struct PopUp {
        std::vector<MenuItem> items;
        std::optional<Rect> anchor;
    };

    std::optional<QString> popUp(const std::vector<MenuItem>& items, std::optional<Rect> anchor) override;

    std::optional<QString> choice;
    std::vector<PopUp> shown;
};

} // namespace platform::sim
