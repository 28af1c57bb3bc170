/*
 * Builds a white rounded tile with a shadow and lays a slightly smaller logo over it, passing on
 * the ad's surface colour and the image cache.
 */
#include "tallomar/panel/SponsorLogoTile.h"

#include "tallomar/core/Color.h"
#include "tallomar/core/WithOpacity.h"
#include "tallomar/menubar/views/LogoView.h"
#include "tallomar/panel/SponsorCardColors.h"

namespace tallomar {

ui::View SponsorLogoTile::body(ui::Context& context) const
{
    // Both measures follow the tile: the default size 36 and radius 10 give a logo of 31.68 with
    // corners of 8.
    const LogoView logo{.ad = ad,
                        .size = size * 0.88,
                        .cornerRadius = radius * 0.8,
                        .inverted = false,
                        .artworkHeight = std::nullopt,
                        .cardColor = SponsorCardColors::surface(ad),
                        .images = images};
    ui::Context scoped = context.scope(QStringLiteral("logo"));
    return ui::shape(ui::Shape::roundedRect(radius), ui::ShapeStyle{.fill = ui::Paint(Qt::white)})
        .shadow(withOpacity(colorFromHex(QStringLiteral("#04143C")), 0.28), 1.5, 0, 2)
        .frame(size, size)
        .overlay(logo.body(scoped));
}

} // namespace tallomar
