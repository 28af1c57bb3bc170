#pragma once

#include <QRegion>

namespace ui {

struct Placed;

// The device-independent pixels where `after` paints differently from `before`, two layouts of
// one host's views: a view that paints as before costs nothing; one that changed, moved or
// came and went costs the area it painted and the area it paints, with what its effects (a
// shadow's spread) reach.
QRegion damageBetween(const Placed& before, const Placed& after);

} // namespace ui
