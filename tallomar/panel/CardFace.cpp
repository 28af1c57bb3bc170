/*
 * Draws the mascot tile at a fixed size, treating a null `assets` like a missing artwork.
 */
#include "tallomar/panel/CardFace.h"

#include "tallomar/core/Assets.h"

namespace tallomar {

ui::View CardFace::body() const
{
    const std::optional<ui::Image> artwork = assets ? assets->face(face, FaceMode::tile) : std::nullopt;
    return (artwork ? ui::image(*artwork, true) : ui::View()).frame(side, side);
}

} // namespace tallomar
