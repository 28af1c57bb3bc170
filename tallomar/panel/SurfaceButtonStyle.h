#pragma once

#include "ui/View.h"

namespace tallomar {

// The panel's wide buttons: a bordered plate that lightens while pressed.
struct SurfaceButtonStyle {
    ui::View body(const ui::View& label, bool pressed) const;
};

} // namespace tallomar
