/*
 * Lays out a drawn icon, a title, two lines of text and two buttons in a column on a bordered
 * card. Both buttons come from choice and differ in title, fill and the answer they carry; a click
 * runs the closure made by choose, which passes that answer to `onChoose`. The card keeps no state
 * of its own.
 */
#include "tallomar/panel/UpdateConsentCard.h"

#include "tallomar/core/Color.h"
#include "tallomar/core/Theme.h"
#include "tallomar/core/WithOpacity.h"

#include <QPainterPath>

namespace tallomar {

namespace {

// Two white arrows turning clockwise on a blue tile, drawn in a 64-point box.
ui::View updateArrowsIcon()
{
    return ui::canvas([](QPainter& painter, QSizeF size) {
        painter.setRenderHint(QPainter::Antialiasing);
        // From here on everything is in units of the 64-point box, so pen width and corner radius
        // scale with the icon.
        painter.scale(size.width() / 64, size.height() / 64);
        QLinearGradient blue(0, 0, 0, 64);
        blue.setColorAt(0, colorFromHex(QStringLiteral("#3B9BFF")));
        blue.setColorAt(1, colorFromHex(QStringLiteral("#0A6FE0")));
        QPainterPath tile;
        tile.addRoundedRect(QRectF(0, 0, 64, 64), 15, 15);
        painter.fillPath(tile, blue);

        // Angles grow toward +y here, the opposite of QPainterPath's, hence the negations.
        const auto arc = [](QPainterPath& path, QPointF centre, double radius, double from, double to) {
            const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
            // Moving to the arc's start first opens a new subpath; without it arcTo would draw a
            // straight line from the end of the previous arrow.
            path.arcMoveTo(box, -from);
            path.arcTo(box, -from, -(to - from));
        };
        QPainterPath arrows;
        // The second arrow is the first turned by 180° about the tile's centre (32, 32): the two
        // centres add up to (64, 64), and the angles differ by 180, as in -15.08 + 180 = 164.92.
        // The arrowheads below mirror each other the same way, so an edit to one arrow needs its
        // counterpart in the other.
        arc(arrows, {31.465, 31.013}, 13.5, -15.08, -143.59);
        arc(arrows, {32.535, 32.987}, 13.5, 164.92, 36.41);
        // The middle point of each head is its tip, close to where its arc starts: the first arc
        // begins near (44.5, 27.5), the tip is at (45, 28.5).
        arrows.moveTo(47, 20.5);
        arrows.lineTo(45, 28.5);
        arrows.lineTo(37.5, 25.5);
        arrows.moveTo(17, 43.5);
        arrows.lineTo(19, 35.5);
        arrows.lineTo(26.5, 38.5);
        QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.strokePath(arrows, pen);
    });
}

// The outline serves as both background and click area, so the cut-off corners don't react. Two
// labels of 154 and the gap of 8 take 316 of the card's 348, leaving 16 on either side.
ui::View choice(const QString& title, const QColor& fill, std::function<void()> action)
{
    const ui::Shape outline = ui::Shape::roundedRect(9);
    const ui::View label = ui::text(title, ui::TextStyle{.font = {12, ui::Weight::medium}, .color = Qt::white})
                               .frame(154, 32)
                               .background(ui::shape(outline, ui::ShapeStyle{.fill = ui::Paint(fill)}));
    return ui::button(label, std::move(action), outline);
}

} // namespace

ui::View UpdateConsentCard::body() const
{
    // The closures hold their own copy of `onChoose`, so they stay valid after this card value is
    // gone. An empty callback makes the click do nothing.
    const auto choose = [onChoose = onChoose](bool automatic) {
        return [onChoose, automatic] {
            if (onChoose)
                onChoose(automatic);
        };
    };
    const ui::TextStyle lineStyle{.font = {13}, .color = Theme::cardText()};
    const ui::Shape outline = ui::Shape::roundedRect(12);
    return ui::vstack(
               {updateArrowsIcon().frame(64, 64),
                ui::text(QStringLiteral("Mantén tallomar al día"),
                         ui::TextStyle{.font = {22, ui::Weight::semibold, -0.22}, .color = Theme::cardTitle()})
                    .frame(std::nullopt, 26)
                    .padding(ui::Insets{.top = 14}),
                ui::vstack({ui::text(QStringLiteral("Instalamos las versiones nuevas mientras"), lineStyle).frame(std::nullopt, 18),
                            ui::text(QStringLiteral("no usas tu Mac. Nunca te interrumpe."), lineStyle).frame(std::nullopt, 18)},
                           0)
                    .padding(ui::Insets{.top = 4}),
                ui::hstack({choice(QStringLiteral("Preguntarme antes"), withOpacity(Qt::white, 0.1), choose(false)),
                            choice(QStringLiteral("Automáticamente"), colorFromHex(QStringLiteral("#0A84FF")), choose(true))},
                           8)
                    .padding(ui::Insets{.top = 14})},
               0)
        .padding(ui::Insets{.top = 24, .bottom = 24})
        .frame(width, std::nullopt)
        .background(ui::shape(outline, ui::ShapeStyle{.fill = ui::Paint(Theme::card())}))
        .overlay(ui::shape(outline, ui::ShapeStyle{.stroke = ui::Paint(Theme::stroke()), .strokeStyle = {.width = 1}, .inner = true}));
}

} // namespace tallomar
