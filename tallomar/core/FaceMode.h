#pragma once

#include <QString>

namespace tallomar {

// The artwork variants of a face; the name is the word in the resource name.
enum class FaceMode { notch, away, flat, tile };

QString name(FaceMode mode);

} // namespace tallomar
