#pragma once

#include "ui/View.h"

#include <QString>
#include <functional>
#include <optional>

namespace tallomar {

// A 40-high button of the panel's action bar: a symbol, an optional title and an optional
// chevron, centred, as wide as it is let be.
struct ActionButton {
    QString symbol;
    std::optional<QString> title;
    bool chevron = false;
    std::function<void()> action;

    ui::View body() const;
};

} // namespace tallomar
