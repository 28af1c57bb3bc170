/*
 * Builds the tile by choosing its content from three sources in order of preference, framing it
 * and laying it over a rounded plate. The ink and the plate both turn on `inverted`, so the two
 * choices have to change together to keep the content readable.
 */
#include "tallomar/menubar/views/LogoView.h"

#include "tallomar/core/Color.h"
#include "tallomar/core/Theme.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/menubar/views/SponsorColors.h"
#include "ui/Fonts.h"
#include "ui/Symbols.h"

namespace tallomar {

QColor LogoView::foreground() const
{
    if (inverted)
        return SponsorColors::title(ad);
    if (cardColor)
        return isLight(*cardColor) ? Theme::lightInk() : *cardColor;
    // The accent, not the background that was tested, on a dark background.
    return isLight(SponsorColors::background(ad)) ? Theme::lightInk() : SponsorColors::accent(ad);
}

ui::View LogoView::body(ui::Context& context) const
{
    const double height = artworkHeight.value_or(size);
    std::optional<ui::Image> remote;
    if (ad.logoURL && images) {
        // The flag lives in the context's store because this struct keeps nothing between passes;
        // with it, later passes read the cache without asking again.
        bool& asked = context.store().value(context.key("logo.asked"), false);
        if (!asked) {
            asked = true;
            images->load(*ad.logoURL);
        }
        remote = images->image(*ad.logoURL);
    }
    ui::View content;
    if (remote) {
        // A tile of 20 insets its logo by 2.4 points.
        content = ui::image(*remote, ui::ContentMode::fit, artworkHeight ? 0 : size * 0.12);
    } else if (ad.symbolName && ui::Symbols::has(*ad.symbolName)) {
        // A symbol name the symbol set lacks falls through to the letter.
        content = ui::symbol(*ad.symbolName, size * 0.58, foreground());
    } else {
        const QString letter = ui::Fonts::prefix(ad.sponsorName, 1).toUpper();
        content = ui::text(letter, ui::TextStyle{.font = {size * 0.6, ui::Weight::bold}, .color = foreground()}).fixedSize();
    }
    const QColor tile = inverted ? SponsorColors::background(ad) : QColor(Qt::white);
    return content.frame(size, height)
        .background(ui::shape(ui::Shape::roundedRect(cornerRadius), ui::ShapeStyle{.fill = ui::Paint(tile)}));
}

} // namespace tallomar
