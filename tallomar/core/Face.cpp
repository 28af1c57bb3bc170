/*
 * One table of pairs serves both directions, so a face added to it can be written and read back
 * alike; the order of its rows does not matter.
 */
#include "tallomar/core/Face.h"

#include <array>
#include <utility>

namespace tallomar {

namespace {
constexpr std::array<std::pair<Face, const char*>, 9> faceNames{{
    {Face::b1, "b1"},
    {Face::b2, "b2"},
    {Face::d1, "d1"},
    {Face::d9, "d9"},
    {Face::c1, "c1"},
    {Face::play, "play"},
    {Face::x, "x"},
    {Face::c8, "c8"},
    {Face::b5, "b5"},
}};
} // namespace

QString rawValue(Face face)
{
    for (const auto& [f, raw] : faceNames) {
        if (f == face)
            return QString::fromLatin1(raw);
    }
    // Reached only by a face without a row, for which artworkName() would give "final--notch".
    return {};
}

std::optional<Face> faceFromRaw(const QString& raw)
{
    for (const auto& [f, name] : faceNames) {
        if (raw == QLatin1String(name))
            return f;
    }
    return std::nullopt;
}

QString artworkName(Face face, FaceMode mode)
{
    return QStringLiteral("final-") + rawValue(face) + QLatin1Char('-') + name(mode);
}

} // namespace tallomar
