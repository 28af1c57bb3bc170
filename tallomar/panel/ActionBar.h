#pragma once

#include "ui/View.h"

#include <functional>

namespace tallomar {

// The row of buttons at the bottom of the panel: pause (while pausing is offered), dashboard
// and settings. The first two share the width beside the settings button.
struct ActionBar {
    bool showsPause = true;
    std::function<void()> onPause;
    std::function<void()> onDashboard;
    std::function<void()> onSettings;

    ui::View body() const;
};

} // namespace tallomar
