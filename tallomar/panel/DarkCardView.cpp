/*
 * Lays out a status card in one of two ways, a compact row or a centred column, and sets either
 * one on the same rounded, outlined plate. Texts and buttons come from the card model, and clicks
 * go back through `onAction` as the button's action value.
 */
#include "tallomar/panel/DarkCardView.h"

#include "tallomar/core/Assets.h"
#include "tallomar/core/Theme.h"
#include "tallomar/panel/CardButtonView.h"

namespace tallomar {

namespace {

ui::TextStyle titleStyle(double size, double minimumScale)
{
    // The third font value shrinks with the size: 17 gives -0.17 and 22 gives -0.22.
    return ui::TextStyle{.font = {size, ui::Weight::semibold, -size / 100},
                         .color = Theme::cardTitle(),
                         .lineLimit = 1,
                         .minimumScale = minimumScale};
}

ui::TextStyle lineStyle(double minimumScale)
{
    return ui::TextStyle{.font = {13}, .color = Theme::cardText(), .lineLimit = 1, .minimumScale = minimumScale};
}

} // namespace

ui::View DarkCardView::face(double side) const
{
    const std::optional<ui::Image> artwork = assets ? assets->face(card.face, FaceMode::tile) : std::nullopt;
    // A missing artwork keeps its room, so nothing moves.
    return (artwork ? ui::image(*artwork, true) : ui::View()).frame(side, side);
}

ui::View DarkCardView::row() const
{
    std::vector<ui::View> texts{ui::text(card.title, titleStyle(17, 1)).frame(std::nullopt, 22, ui::Alignment::leading())};
    for (qsizetype index = 0; index < card.lines.size(); ++index) {
        const ui::View line = ui::text(card.lines[index], lineStyle(1)).frame(std::nullopt, 18, ui::Alignment::leading());
        // Only the first line gets the 4-point gap that parts it from the title; the others follow
        // directly.
        texts.push_back(index == 0 ? line.padding(ui::Insets{.top = 4}) : line);
    }
    // The closing spacer takes up the leftover width and so holds face and texts at the left.
    return ui::hstack({face(48), ui::vstack(std::move(texts), 0, ui::HAlign::leading), ui::spacer(0)}, 14);
}

ui::View DarkCardView::centred() const
{
    std::vector<ui::View> rows{face(64), ui::text(card.title, titleStyle(22, 0.6)).frame(std::nullopt, 26).padding(ui::Insets{.top = 14})};
    // Without lines the whole block is left out, so its 4-point gap goes too.
    if (!card.lines.isEmpty()) {
        std::vector<ui::View> lines;
        for (const QString& line : card.lines)
            lines.push_back(ui::text(line, lineStyle(0.6)).frame(std::nullopt, 18));
        rows.push_back(ui::vstack(std::move(lines), 0).padding(ui::Insets{.top = 4}));
    }
    if (!card.buttons.empty()) {
        // The content is 348 - 2 × 16 = 316 wide. One button fills it, and two take 154 + 8 + 154
        // = 316, so these widths change together with the card's width or padding.
        const double buttonWidth = card.buttons.size() == 1 ? 316 : 154;
        std::vector<ui::View> buttons;
        for (const CardButton& button : card.buttons) {
            // The click holds its own copy of the handler, since this view may be a temporary that
            // is gone by then.
            const auto perform = onAction;
            buttons.push_back(CardButtonView{button, buttonWidth, [perform, action = button.action] {
                                                 // Without a handler the button still draws and a
                                                 // click does nothing.
                                                 if (perform)
                                                     perform(action);
                                             }}.body());
        }
        rows.push_back(ui::hstack(std::move(buttons), 8).padding(ui::Insets{.top = 14}));
    }
    return ui::vstack(std::move(rows), 0);
}

ui::View DarkCardView::body() const
{
    const ui::Shape outline = ui::Shape::roundedRect(12);
    return (card.compact ? row() : centred())
        .padding(ui::Insets{.leading = 16, .trailing = 16})
        .frame(width, card.height)
        .background(ui::shape(outline, ui::ShapeStyle{.fill = ui::Paint(Theme::card())}))
        .overlay(ui::shape(outline, ui::ShapeStyle{.stroke = ui::Paint(Theme::stroke()), .strokeStyle = {.width = 1}, .inner = true}));
}

} // namespace tallomar
