#pragma once

#include <QColor>

namespace tallomar {

// `color` with its opacity multiplied by `opacity`, as the cards state their inks.
QColor withOpacity(QColor color, double opacity);

} // namespace tallomar
