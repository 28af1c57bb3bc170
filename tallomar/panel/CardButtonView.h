#pragma once

#include "tallomar/menubar/model/CardButton.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

// A status card's button, `width` × 32, clickable over its whole rounded frame even where it
// has no fill. A disabled one ignores clicks and dims: the yellow fill, or the white ink.
struct CardButtonView {
    static constexpr double height = 32;

    CardButton button;
    double width = 0;
    std::function<void()> action;

    ui::View body() const;
};

} // namespace tallomar
