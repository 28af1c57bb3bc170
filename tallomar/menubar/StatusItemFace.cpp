#include "tallomar/menubar/StatusItemFace.h"

#include "tallomar/menubar/views/CutFace.h"

#include <QPainter>
#include <cmath>

namespace tallomar {

Face statusItemFace(const PillState& state)
{
    switch (state.kind()) {
    case PillState::Kind::gray: return state.asGray()->face;
    case PillState::Kind::yellow: return state.asYellow()->face;
    case PillState::Kind::sponsor: return Face::play;
    case PillState::Kind::instruction: return Face::c1;
    case PillState::Kind::preparing: break;
    }
    return Face::b5;
}

QImage statusItemImage(Face face, double barHeight, const QColor& ink)
{
    constexpr double density = 2;
    const QSizeF size(22, std::max(barHeight - 2, 1.0));
    QImage image((size * density).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(density);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CutFace::draw(painter, size, face, ink);
    return image;
}

} // namespace tallomar
