/*
 * Stacks the logo and name, the description and a visit strip on the sponsor's surface, and makes
 * the whole card one button. The strip is only drawn and has no action of its own, so a press on
 * it counts as a press on the card.
 */
#include "tallomar/panel/SponsorFullCard.h"

#include "tallomar/core/Color.h"
#include "tallomar/core/Theme.h"
#include "tallomar/core/WithOpacity.h"
#include "tallomar/panel/SponsorCardColors.h"
#include "tallomar/panel/SponsorDescription.h"
#include "tallomar/panel/SponsorLogoTile.h"
#include "tallomar/panel/SponsorName.h"
#include "tallomar/panel/SponsorSurface.h"
#include "tallomar/panel/VisitLabel.h"

namespace tallomar {

ui::View SponsorFullCard::body(ui::Context& context) const
{
    const bool light = isLight(SponsorCardColors::surface(ad));
    // The ad's own button colour wins; without one, the strip is a faint tint that contrasts with
    // the surface, dark ink at 0.08 on a light one or white at 0.12 on a dark one.
    const QColor stripFill = ad.buttonBgColor().value_or(light ? withOpacity(Theme::lightInk(), 0.08) : withOpacity(Qt::white, 0.12));
    const ui::View header = ui::hstack({SponsorLogoTile{ad, 36, 10, images}.body(context),
                                        SponsorName{ad, 22, 26, 256}.body()},
                                       16);
    const ui::View strip = VisitLabel{SponsorCardColors::buttonText(ad)}.body().frame(316, 32).background(
        ui::shape(ui::Shape::roundedRect(9), ui::ShapeStyle{.fill = ui::Paint(stripFill)}));
    const ui::View content = ui::vstack({header, SponsorDescription{ad, 316, light ? 0.92 : 0.88}.body(), strip}, 18, ui::HAlign::leading)
                                 .padding(ui::Insets{16, 16, 14, 16})
                                 .frame(width, std::nullopt, ui::Alignment::leading());
    ui::Context surface = context.scope(QStringLiteral("surface"));
    return ui::button(content.with(sponsorSurface(surface, ad, 12, progress)), onTap, ui::Shape::roundedRect(12));
}

} // namespace tallomar
