#pragma once

#include "tallomar/core/Ad.h"
#include "ui/Context.h"
#include "ui/View.h"

#include <QColor>
#include <optional>

namespace tallomar {

// Makes a view a sponsor surface: filled with `fill` (the ad's surface colour when none), a
// highlight along the top, the impression's progress along the bottom when `progress` is given,
// all clipped to a rounded rectangle of `radius` with a border inside its edge. Light fills get
// a dark border and a stronger highlight and bar. A new `progress` moves the bar's edge
// linearly over a second; `context` should be scoped to the one surface.
ui::Modifier sponsorSurface(ui::Context& context, const Ad& ad, double radius, std::optional<double> progress = std::nullopt,
                            std::optional<QColor> fill = std::nullopt);

} // namespace tallomar
