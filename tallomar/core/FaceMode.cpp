/*
 * Spells a mode as the last part of an artwork name; a value outside the enum gives a null string.
 */
#include "tallomar/core/FaceMode.h"

namespace tallomar {

QString name(FaceMode mode)
{
    switch (mode) {
    case FaceMode::notch: return QStringLiteral("notch");
    case FaceMode::away: return QStringLiteral("away");
    case FaceMode::flat: return QStringLiteral("flat");
    case FaceMode::tile: return QStringLiteral("tile");
    }
    return {};
}

} // namespace tallomar
