#pragma once

#include <QColor>
#include <QString>

namespace tallomar {

// The lenient reading of a colour text; it never fails. Trims white space at both ends, drops
// one leading "#"; when exactly six characters (as the user sees them) remain, they are read as
// a hexadecimal number (an optional "0x", up to the first non-hex character) whose low three
// bytes are red, green and blue; any other length gives the fallback blue (0.1, 0.3, 0.6).
// sRGB, opacity 1.
QColor colorFromHex(const QString& text);

// Dark ink goes on a light colour: 0.299 r + 0.587 g + 0.114 b strictly above 0.6.
bool isLight(const QColor& color);

} // namespace tallomar
