#pragma once

#include "ui/TextStyle.h"

namespace tallomar {

// `style` with its lines `wanted` points apart and a single line in a box that tall, the extra
// room worked out against `font`'s own line height (callers pass the text's own font). A wanted
// height below the font's, or not a number, leaves the text at its natural height.
ui::TextStyle lineHeight(ui::TextStyle style, double wanted, const ui::Font& font);

} // namespace tallomar
