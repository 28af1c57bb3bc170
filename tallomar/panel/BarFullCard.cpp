/*
 * Builds the card from top to bottom: a face beside the title, the advice, the film and, for one
 * kind, the settings button. The kind picks face and texts in one place and is also passed to the
 * film, so words and picture tell of the same remedy. The content is 316 wide, the card's 348 less
 * 16 of padding on either side.
 */
#include "tallomar/panel/BarFullCard.h"

#include "tallomar/core/LineHeight.h"
#include "tallomar/core/Theme.h"
#include "tallomar/core/WithOpacity.h"
#include "tallomar/panel/BarFullAnimationView.h"
#include "tallomar/panel/CardFace.h"

namespace tallomar {
namespace {

struct Advice {
    Face face;
    QString title;
    QString advice;
};

Advice adviceFor(BarFullKind kind)
{
    switch (kind) {
    case BarFullKind::b1:
        return {Face::b1, QStringLiteral("Haz espacio en tu barra"),
                QStringLiteral("Apaga un ícono en Configuración y tallomar vuelve a caber.")};
    case BarFullKind::b1b:
        return {Face::b1, QStringLiteral("Haz espacio en tu barra"),
                QStringLiteral("Mantén ⌘ y arrastra fuera un ícono de Apple, como Wi-Fi.")};
    case BarFullKind::b2:
        return {Face::b2, QStringLiteral("Mueve tallomar al notch"),
                QStringLiteral("Hay un ícono en medio. Con ⌘ arrastra tallomar al notch.")};
    }
    // Reached only by a value outside the listed kinds, which then gets empty texts.
    return {};
}

const QColor& ink()
{
    static const QColor color = Theme::warnInk();
    return color;
}

ui::View openSettingsButton(const std::function<void()>& onOpenSettings)
{
    // One outline serves both the painted background and the button, so the two cannot drift
    // apart.
    const ui::Shape outline = ui::Shape::roundedRect(9);
    const ui::View label = ui::text(QStringLiteral("Abrir Configuración"), ui::TextStyle{.font = {12, ui::Weight::medium}, .color = ink()})
                               .frame(316, 32)
                               .background(ui::shape(outline, ui::ShapeStyle{.fill = ui::Paint(withOpacity(ink(), 0.125))}));
    return ui::button(
               label,
               [onOpenSettings] {
                   // Calling an empty std::function throws, so without a handler the click does
                   // nothing.
                   if (onOpenSettings)
                       onOpenSettings();
               },
               outline);
}

} // namespace

ui::View BarFullCard::body(ui::Context& context) const
{
    const Advice advice = adviceFor(kind);
    const ui::Font titleFont{22, ui::Weight::semibold, -0.22};
    const ui::Font adviceFont{13};
    // With the gap of 16, a title 256 wide leaves 44 of the 316 for the face.
    const ui::View title =
        ui::text(advice.title, lineHeight(ui::TextStyle{.font = titleFont, .color = ink()}, 26, titleFont)).frame(256, std::nullopt, ui::Alignment::leading());
    const ui::View face = CardFace{advice.face, assets}.body().shadow(withOpacity(ink(), 0.25), 1.5, 0, 2);

    std::vector<ui::View> children{
        ui::hstack({face, title}, 16).padding(ui::Insets{.bottom = 4}),
        ui::text(advice.advice, lineHeight(ui::TextStyle{.font = adviceFont, .color = withOpacity(ink(), 0.9)}, 18, adviceFont))
            .frame(316, std::nullopt, ui::Alignment::leading()),
        BarFullAnimationView{kind}.body(context),
    };
    // The other kinds are remedied by a ⌘ drag in the bar, so they have nothing to open.
    if (kind == BarFullKind::b1)
        children.push_back(openSettingsButton(onOpenSettings));

    // The clip comes last so that it also rounds the ends of the 1-high highlight along the top.
    return ui::vstack(std::move(children), 14, ui::HAlign::leading)
        .padding(ui::Insets{16, 16, 14, 16})
        .frame(width, std::nullopt, ui::Alignment::leading())
        .background(ui::fill(Theme::warn()))
        .overlay(ui::fill(withOpacity(Qt::white, 0.35)).frame(std::nullopt, 1), ui::Alignment::top())
        .clip(ui::Shape::roundedRect(12));
}

} // namespace tallomar
