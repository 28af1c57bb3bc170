/*
 * Reduces a pill state to a single face and paints that face as a square picture. The face is
 * drawn twice on transparent layers, dark and light, and the dark one is then stamped around the
 * light one as its outline.
 */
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
    // Only preparing gets here; its state carries no face of its own.
    return Face::b5;
}

QImage statusItemImage(Face face)
{
    constexpr int side = statusItemImageSide;
    // One pixel of outline where a tray shows the face 16 pixels wide.
    constexpr int outline = side / 16;
    // The glyph is 22 points wide and 20 high in a 22-point bar.
    const double width = side - 2 * outline;
    // With side 64 the outline is 4, so the glyph is 56 wide and about 50.9 high, centred with
    // about 6.5 above and below.
    const QSizeF glyph(width, width * 20 / 22);
    const QPointF origin(outline, (side - glyph.height()) / 2);

    const auto drawn = [&](const QColor& ink) {
        QImage layer(side, side, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.translate(origin);
        CutFace::draw(painter, glyph, face, ink);
        return layer;
    };
    const QImage light = drawn(Qt::white);
    const QImage dark = drawn(QColor(0x15, 0x17, 0x1C));

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Stamping at each whole-pixel offset within a disc of radius 4 keeps the outline about as
    // thick on diagonals as on straight edges. The light layer must come last, or the dark copies
    // would cover it.
    for (int dy = -outline; dy <= outline; ++dy)
        for (int dx = -outline; dx <= outline; ++dx)
            if (dx * dx + dy * dy <= outline * outline)
                painter.drawImage(QPoint(dx, dy), dark);
    painter.drawImage(QPoint(), light);
    return image;
}

} // namespace tallomar
