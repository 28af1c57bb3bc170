#pragma once

#include "ui/View.h"

#include <functional>

namespace tallomar {

// Asks whether new versions may install by themselves; each button answers once through
// `onChoose` (true: automatically) and the card changes nothing else.
struct UpdateConsentCard {
    static constexpr double width = 348;

    std::function<void(bool automatic)> onChoose;

    ui::View body() const;
};

} // namespace tallomar
