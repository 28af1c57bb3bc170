#pragma once

#include "platform/MenuPresenter.h"

namespace platform::native {

// A QMenu, run modally until the user chooses or dismisses it.
class QtMenuPresenter final : public MenuPresenter {
public:
    std::optional<QString> popUp(const std::vector<MenuItem>& items, std::optional<Rect> anchor) override;
};

} // namespace platform::native
