/*
 * Draws the guide's panel as one column: a title with a close button, a mock row of the settings
 * list and a small picture of the menu bar. The kind of step decides the content of all three, and
 * the helpers before body turn it into shapes. The picture uses fixed point coordinates counted
 * from its top-left corner, so moving one shape may mean moving its neighbours too.
 */
#include "tallomar/menubar/views/SpaceGuideView.h"

#include "tallomar/core/Color.h"
#include "tallomar/core/LineHeight.h"
#include "tallomar/core/Theme.h"
#include "tallomar/core/WithOpacity.h"

#include <QPainter>
#include <QPainterPath>

namespace tallomar {

namespace {

QColor hex(const char* text) { return colorFromHex(QString::fromLatin1(text)); }

ui::TextStyle textStyle(const ui::Font& font, const QColor& color, double height)
{
    return lineHeight(ui::TextStyle{.font = font, .color = color}, height, font);
}

// A shape of `width` × `height` whose top-left corner stands at (x, y) of the drawing.
ui::View placed(const ui::View& view, double x, double y, double width, double height)
{
    return view.frame(width, height).offset(x, y);
}

ui::View filled(const ui::Shape& shape, const QColor& color) { return ui::shape(shape, {.fill = ui::Paint(color)}); }

ui::View dashedOutline(const QColor& color)
{
    return ui::shape(ui::Shape::roundedRect(4),
                     {.stroke = ui::Paint(color), .strokeStyle = {.width = 1, .dashes = {3, 3}}, .inner = true});
}

ui::View icons(const std::vector<double>& xs)
{
    std::vector<ui::View> row;
    // Corner radii alternate: 3 at even positions and 5, a full circle at this size, at odd ones.
    for (std::size_t i = 0; i < xs.size(); ++i)
        row.push_back(placed(filled(ui::Shape::roundedRect(i % 2 == 0 ? 3 : 5), hex("#C6CDDC")), xs[i], 10, 10, 10));
    return ui::zstack(std::move(row), ui::Alignment::topLeading());
}

ui::View menuBarDrawing(const GuideStep& step)
{
    // Layers go from back to front, so this black block lies under whatever the step adds.
    std::vector<ui::View> layers{placed(ui::fill(Qt::black), 0, 0, 14, 30)};
    switch (step.kind()) {
    case GuideStep::Kind::fits: {
        const QColor green = hex("#7FD6A0");
        QColor slot = green;
        // 38 of 255 is about 15 % opacity; working on a copy keeps the outline's green solid.
        slot.setAlpha(38);
        layers.push_back(placed(ui::shape(ui::Shape::roundedRect(4), {.fill = ui::Paint(slot),
                                                                       .stroke = ui::Paint(green),
                                                                       .strokeStyle = {.width = 1},
                                                                       .inner = true}),
                                16, 4, 120, 22));
        layers.push_back(placed(filled(ui::Shape::roundedRect(3), Qt::white), 21, 9, 12, 12));
        layers.push_back(placed(filled(ui::Shape::roundedRect(2), QColor(255, 255, 255, 217)), 39, 10, 46, 4));
        layers.push_back(placed(filled(ui::Shape::roundedRect(2), withOpacity(Qt::white, 0.5)), 39, 18, 74, 3));
        // The slot ends at 136, so these start 8 points after it and the last one ends exactly at
        // the frame's 186.
        layers.push_back(icons({144, 160, 176}));
        break;
    }
    case GuideStep::Kind::unmeasured:
        // Without a measurement there is no room to show, so the empty slot stands without icons.
        layers.push_back(placed(dashedOutline(withOpacity(Qt::white, 0.35)), 16, 4, 120, 22));
        break;
    case GuideStep::Kind::needsRoom: {
        // The slot's 120 points stand for the full room. A fraction of 0.5 fills 60 points, from x
        // 14 to 74, and puts the icons at 80, 102, 124 and 152, the first three still inside the
        // slot.
        const double room = 120 * step.fraction();
        QColor found = Theme::warn();
        found.setAlpha(64);
        layers.push_back(placed(ui::fill(found), 14, 0, room, 30));
        layers.push_back(placed(dashedOutline(Theme::warn()), 16, 4, 120, 22));
        // At a fraction of 0.8 the last icon lands at 188, past the 186-point frame, and the clip
        // below removes it.
        layers.push_back(icons({room + 20, room + 42, room + 64, room + 92}));
        break;
    }
    }
    return ui::zstack(std::move(layers), ui::Alignment::topLeading())
        .frame(186, 30, ui::Alignment::topLeading())
        .background(ui::fill(hex("#232B41")))
        .clip(ui::Shape::roundedRect(6));
}

// The arrow pointer, filled black with a white edge.
ui::View cursor()
{
    return ui::canvas([](QPainter& painter, QSizeF) {
                const QPointF points[] = {{1, 1}, {1, 14.2}, {4.1, 11.3}, {6.1, 16.2}, {8.5, 15.2}, {6.5, 10.4}, {10.8, 10.4}};
                QPainterPath outline;
                for (const QPointF& point : points) {
                    // Shrinks the outline to five sixths and shifts it 1/12 right: the rightmost
                    // point, x 10.8, lands near 9.1, which leaves room for the stroke in the
                    // 11-point frame.
                    const QPointF mapped(5.0 / 6 * point.x() + 1.0 / 12, 5.0 / 6 * point.y());
                    outline.elementCount() == 0 ? outline.moveTo(mapped) : outline.lineTo(mapped);
                }
                outline.closeSubpath();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.fillPath(outline, Qt::black);
                QPen edge(Qt::white, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
                edge.setMiterLimit(10);
                // Drawn after the fill, so the white covers half a point of black inside the
                // outline.
                painter.strokePath(outline, edge);
            })
        .frame(11, 15);
}

ui::View settingsSwitch(bool on)
{
    // 12 points and 2 of padding on each side make 16, the track's height, so the knob keeps an
    // even gap at either end.
    const ui::View knob = filled(ui::Shape::circle(), Qt::white).frame(12, 12).padding(2);
    return filled(ui::Shape::capsule(), hex(on ? "#3478F6" : "#5A5B61"))
        .frame(28, 16)
        .overlay(knob, on ? ui::Alignment::trailing() : ui::Alignment::leading());
}

ui::View settingsRow(bool fits, const ui::Image& appIcon)
{
    std::vector<ui::View> row;
    // With room the row is the app's own, switched on; otherwise it is a nameless app, switched
    // off, with the pointer shown.
    if (fits) {
        // A missing icon keeps its 16 points, so the name stays in line.
        row.push_back((appIcon.isNull() ? ui::View() : ui::image(appIcon, true)).frame(16, 16));
        row.push_back(ui::text(QStringLiteral("tallomar"), textStyle({12}, Theme::text(), 16)));
    } else {
        row.push_back(filled(ui::Shape::roundedRect(4), hex("#34C759")).frame(16, 16));
        row.push_back(filled(ui::Shape::roundedRect(3), Theme::flatGray()).frame(60, 6));
    }
    row.push_back(ui::spacer(0));
    row.push_back(settingsSwitch(fits));
    return ui::hstack(std::move(row), 8)
        .padding(ui::Insets{.leading = 10, .trailing = 10})
        .frame(std::nullopt, 36)
        .background(filled(ui::Shape::roundedRect(8), hex("#1C212D")))
        .overlay(fits ? ui::View() : cursor().offset(156, 18), ui::Alignment::topLeading());
}

} // namespace

ui::View SpaceGuideView::body() const
{
    // An unmeasured step reads the same as one that needs room; only the caption's colour and the
    // drawing differ.
    const bool fits = step.kind() == GuideStep::Kind::fits;
    const QString title = fits ? QStringLiteral("Enciende tallomar en esta lista") : QStringLiteral("Quita íconos en esta lista");
    const QString subtitle = fits ? QStringLiteral("Ya hay espacio en tu barra.") : QStringLiteral("Tus apps siguen abiertas.");
    const QString caption = fits ? QStringLiteral("Falta encender tallomar") : QStringLiteral("Libera espacio para tallomar");
    const ui::Font titleFont{13, ui::Weight::semibold};

    const ui::View texts =
        ui::vstack({ui::text(arrowOnLeft ? title + QStringLiteral(" →") : QStringLiteral("← ") + title,
                             textStyle(titleFont, Theme::text(), 18)),
                    ui::text(subtitle, textStyle({12}, Theme::muted(), 16))},
                   2, ui::HAlign::leading)
            .fixedSize(false, true);
    // The callback is copied into the button, and a press without one does nothing.
    const ui::View close = ui::button(ui::symbol(QStringLiteral("xmark"), 9, Theme::muted()).frame(18, 18),
                                      [onClose = onClose] {
                                          if (onClose)
                                              onClose();
                                      })
                               .help(QStringLiteral("Cerrar"));
    const QColor captionColor = step.kind() == GuideStep::Kind::unmeasured ? Theme::muted() : Theme::text();
    const ui::View drawing =
        ui::vstack({menuBarDrawing(step), ui::text(caption, textStyle({12}, captionColor, 16))}, 6, ui::HAlign::leading);

    const ui::Shape outline = ui::Shape::roundedRect(14);
    // The padding comes before the frame, so `width` includes 14 points on each side.
    return ui::vstack({ui::hstack({texts, ui::spacer(0), close}, 6, ui::VAlign::top), settingsRow(fits, appIcon), drawing},
                      12, ui::HAlign::leading)
        .fixedSize(false, true)
        .padding(14)
        .frame(width, std::nullopt, ui::Alignment::leading())
        .background(filled(outline, Theme::panel()))
        .overlay(ui::shape(outline, {.stroke = ui::Paint(withOpacity(Qt::white, 0.1)), .strokeStyle = {.width = 1}, .inner = true}));
}

} // namespace tallomar
