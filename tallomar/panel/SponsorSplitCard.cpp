/*
 * Stacks a row of text column and optional picture above the visit strip, and wraps the stack in
 * one button. The layout in body and the outline in clickArea are computed separately from the
 * same constants, so a change to sizes, gaps or corner radii has to be made in both. Text, picture
 * and strip each get their own context scope, which keeps their stored values apart.
 */
#include "tallomar/panel/SponsorSplitCard.h"

#include "tallomar/core/Color.h"
#include "tallomar/panel/SponsorCardColors.h"
#include "tallomar/panel/SponsorDescription.h"
#include "tallomar/panel/SponsorImage.h"
#include "tallomar/panel/SponsorLogoTile.h"
#include "tallomar/panel/SponsorName.h"
#include "tallomar/panel/SponsorSurface.h"
#include "tallomar/panel/VisitLabel.h"

#include <QPainterPath>

namespace tallomar {

ui::Shape SponsorSplitCard::clickArea(double height, bool withPicture)
{
    // Coordinates are relative to the card's frame. With `height` 170 the strip starts at 178 and
    // the whole card is 214 high; the gaps between the parts don't react to clicks.
    return ui::Shape([=](const QRectF& card) {
        const auto rounded = [&](double x, double y, double w, double h, double radius) {
            return ui::Shape::roundedRect(radius).path(QRectF(card.left() + x, card.top() + y, w, h));
        };
        QPainterPath area;
        area.setFillRule(Qt::WindingFill);
        // Two columns and the gap fill the width exactly: 170 + 8 + 170 = 348. A lone text column
        // sits centred, (348 - 170) / 2 = 89 from the left.
        if (withPicture) {
            area.addPath(rounded(0, 0, column, height, 12));
            area.addPath(rounded(column + gap, 0, column, height, 12));
        } else {
            area.addPath(rounded((width - column) / 2, 0, column, height, 12));
        }
        area.addPath(rounded(0, height + gap, width, stripHeight, 10));
        return area;
    });
}

ui::View SponsorSplitCard::body(ui::Context& context) const
{
    const bool light = isLight(SponsorCardColors::surface(ad));
    // The text width of 146 is the column of 170 less the padding of 12 on both sides.
    const ui::View texts = ui::vstack({SponsorLogoTile{ad, 32, 9, images}.body(context),
                                       SponsorName{ad, 15, 20, 146}.body().padding(ui::Insets{.top = 12}),
                                       SponsorDescription{ad, 146, light ? 0.92 : 0.86}.body().padding(ui::Insets{.top = 8})},
                                      0, ui::HAlign::leading);
    ui::Context textScope = context.scope(QStringLiteral("text"));
    std::vector<ui::View> top{
        texts.padding(12).frame(column, height, ui::Alignment::topLeading()).with(sponsorSurface(textScope, ad, 12, progress))};
    const std::optional<QUrl> picture = ad.media ? ad.media->url : std::nullopt;
    if (picture) {
        // Another address is another view, with its own loading.
        ui::Context pictureScope = context.scope(picture->toString());
        top.push_back(SponsorImage{ad, *picture, images}.body(pictureScope).frame(column, height).id(picture->toString()));
    }
    ui::Context stripScope = context.scope(QStringLiteral("strip"));
    const ui::View strip = VisitLabel{SponsorCardColors::buttonText(ad)}.body().frame(width, stripHeight).with(
        sponsorSurface(stripScope, ad, 10, std::nullopt, ad.buttonBgColor()));
    return ui::button(ui::vstack({ui::hstack(std::move(top), gap), strip}, gap), onTap, clickArea(height, picture.has_value()));
}

} // namespace tallomar
