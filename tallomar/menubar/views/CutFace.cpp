/*
 * Paints the glyph in three passes: the head is filled in ink, the visor is erased from it, and
 * the features are drawn in the hole that leaves. Shapes are given in glyph units, and draw sets
 * up the scale and offset they need. When drawFeatures is called by itself, that transform is up
 * to its caller.
 */
#include "tallomar/menubar/views/CutFace.h"

#include "ui/PathBuilder.h"

namespace tallomar {
namespace {

// The glyph is drawn on a grid 1024 units wide, y down; the view's top edge is glyph y 242.
constexpr double gridWidth = 1024;
constexpr double top = 242;
constexpr double headRadius = 2560.0 / 11;

// `bottom` is a glyph y, so a taller frame lengthens the sides while the two lower corners keep
// their radius.
QPainterPath head(double bottom)
{
    ui::PathBuilder path;
    path.moveTo({0, top})
        .lineTo({gridWidth, top})
        .tangentArc({gridWidth, bottom}, {0, bottom}, headRadius)
        .tangentArc({0, bottom}, {0, top}, headRadius)
        .close();
    return path.path();
}

// Open at the head's top edge, its sides flaring into it through small fillets.
QPainterPath visor()
{
    ui::PathBuilder path;
    path.moveTo({929, top})
        .tangentArc({897, top}, {897, 274}, 32)
        .tangentArc({897, 611}, {757, 611}, 140)
        .tangentArc({127, 611}, {127, 471}, 140)
        .tangentArc({127, top}, {95, top}, 32)
        .close();
    return path.path();
}

void eyes(QPainter& painter, double firstX, const QColor& ink)
{
    // The second eye stands 258 units right of the first; a radius of 52, half the width of 104,
    // makes the ends round.
    for (double x : {firstX, firstX + 258})
        painter.fillPath(ui::PathBuilder::roundedRect(QRectF(x, 298, 104, 204), 52), ink);
}

} // namespace

void CutFace::drawFeatures(QPainter& painter, Face face, const QColor& ink)
{
    switch (face) {
    case Face::b1:
    case Face::b2:
    case Face::d1:
    case Face::d9:
        return;
    case Face::c1:
        return eyes(painter, 331, ink);
    case Face::c8:
        return eyes(painter, 441, ink);
    case Face::play: {
        QPainterPath triangle;
        triangle.moveTo(322, 336);
        triangle.lineTo(322, 524);
        triangle.lineTo(474, 430);
        triangle.closeSubpath();
        painter.fillPath(triangle, ink);
        // The stroke is centred on the outline, so it adds 15 units outside it, and its round
        // joins soften the corners.
        QPen rounding(ink, 30, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        rounding.setMiterLimit(10);
        painter.strokePath(triangle, rounding);
        for (double x : {560, 678})
            painter.fillPath(ui::PathBuilder::roundedRect(QRectF(x, 322, 62, 216), 14), ink);
        return;
    }
    case Face::x: {
        QPen cross(ink, 58, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        cross.setMiterLimit(10);
        painter.setPen(cross);
        painter.drawLine(QPointF(315, 340), QPointF(451, 476));
        painter.drawLine(QPointF(451, 340), QPointF(315, 476));
        painter.drawLine(QPointF(573, 340), QPointF(709, 476));
        painter.drawLine(QPointF(709, 340), QPointF(573, 476));
        return;
    }
    case Face::b5:
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        for (double x : {314, 458, 602})
            painter.drawEllipse(QRectF(x, 376, 108, 108));
        return;
    }
}

ui::View CutFace::body(const QColor& ink) const
{
    const Face shown = face;
    return ui::canvas([shown, ink](QPainter& painter, QSizeF size) { draw(painter, size, shown, ink); });
}

void CutFace::draw(QPainter& painter, QSizeF size, Face face, const QColor& ink)
{
    // A zero width would make the scale zero, and the height is divided by it below.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // Width alone sets the scale: at 22 × 20 it is 22 / 1024, and the head's bottom lies at 20 ×
    // 1024 / 22 + 242, about glyph y 1173.
    const double s = size.width() / gridWidth;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(s, s);
    painter.translate(0, -top);
    painter.fillPath(head(size.height() / s + top), ink);
    // Erases only inside the canvas's own layer, never what lies beneath the glyph.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // Only the colour's opacity counts in this mode, so opaque black clears the ink.
    painter.fillPath(visor(), Qt::black);
    // Back to normal painting, or the features would erase instead of draw.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawFeatures(painter, face, ink);
    painter.restore();
}

} // namespace tallomar
