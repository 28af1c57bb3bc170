/*
 * Looks the artwork up once, when constructed; body() then works from that stored result alone.
 */
#include "tallomar/panel/LinkTile.h"

#include "tallomar/core/Assets.h"

namespace tallomar {

LinkTile::LinkTile(Assets& assets, double size) : artwork_(assets.face(Face::d1, FaceMode::tile)), size_(size) {}

ui::View LinkTile::body() const { return (artwork_ ? ui::image(*artwork_, true) : ui::View()).frame(size_, size_); }

} // namespace tallomar
