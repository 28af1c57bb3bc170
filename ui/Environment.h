#pragma once

#include <Qt>

namespace ui {

enum class ColorScheme { light, dark };

// What a view body may adapt to beside its own state: the menu bar's colour scheme, the
// display's pixels per point, the reading direction and the reduce-motion setting.
struct Environment {
    ColorScheme colorScheme = ColorScheme::light;
    double displayScale = 1;
    Qt::LayoutDirection layoutDirection = Qt::LeftToRight;
    bool reduceMotion = false;
};

} // namespace ui
