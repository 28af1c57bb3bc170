#pragma once

#include "tallomar/core/FaceMode.h"

#include <QString>
#include <optional>

namespace tallomar {

// The mascot shown on status pills and cards. The raw value is the case name.
enum class Face { b1, b2, d1, d9, c1, play, x, c8, b5 };

QString rawValue(Face face);
// Exactly the nine raw values, case-sensitive; anything else gives none.
std::optional<Face> faceFromRaw(const QString& raw);
// The artwork's resource name: "final-" + face + "-" + mode.
QString artworkName(Face face, FaceMode mode);

} // namespace tallomar
