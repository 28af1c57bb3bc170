/*
 * Draws the ad's picture as a layer over a gradient placeholder, both clipped to one rounded
 * outline. The state of the download lives in the context's store rather than in this struct, so
 * it outlasts a single call of body: one evaluation asks the cache to load, and a later one finds
 * the picture there and copies it into that state.
 */
#include "tallomar/panel/SponsorImage.h"

#include "tallomar/core/Theme.h"
#include "tallomar/core/WithOpacity.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/panel/SponsorCardColors.h"

namespace tallomar {

namespace {

struct Loading {
    // Once set it is not replaced, so the view no longer depends on the cache still holding the
    // picture.
    std::optional<ui::Image> image;
    // Set before the load call and not cleared here, so later evaluations don't ask again while
    // the picture is missing.
    bool asked = false;
    bool fades = false; // it arrived after the view was first built
};

ui::View placeholder(const QColor& surface)
{
    const QColor clear = withOpacity(Qt::white, 0);
    return ui::fill(ui::Paint::linear({{0, mixed(surface, Qt::white, 0.1)}, {0.6, surface}, {1, mixed(surface, Qt::black, 0.2)}},
                                      {0.33, 0}, {0.67, 1}))
        .overlay(ui::fill(ui::Paint::linear({{0.25, clear}, {0.5, withOpacity(Qt::white, 0.08)}, {0.75, clear}}, {0, 0.33},
                                            {1, 0.67})));
}

} // namespace

ui::View SponsorImage::body(ui::Context& context) const
{
    const std::optional<ui::Image> held = images ? images->image(url) : std::nullopt;
    // A picture the cache holds now goes into the starting value, which leaves `fades` false and
    // skips the animation below.
    Loading& loading = context.store().value(context.key(QStringLiteral("sponsorImage")), Loading{held});
    if (!loading.image && !loading.asked && images) {
        loading.asked = true;
        // The cache announces the end of the download; the next evaluation picks the picture up.
        images->load(url);
    }
    if (!loading.image && images) {
        loading.image = images->image(url);
        loading.fades = loading.image.has_value();
    }

    // Copied out: reading another stored value may move this one.
    const std::optional<ui::Image> shown = loading.image;
    const bool fades = loading.fades;

    std::vector<ui::View> layers{placeholder(SponsorCardColors::surface(ad))};
    if (shown) {
        double opacity = 1;
        // The opacity runs from 0 to 1 while the placeholder stays beneath, so the box is filled
        // throughout the fade.
        if (fades && !context.reduceMotion())
            opacity = context.animated<double>(QStringLiteral("sponsorImage.fade"), 1.0, ui::Animation::easeInOut(fadeSeconds), 0.0);
        layers.push_back(ui::image(*shown, ui::ContentMode::fill).opacity(opacity));
    }
    const ui::Shape outline = ui::Shape::roundedRect(12);
    return ui::zstack(std::move(layers))
        .clip(outline)
        .overlay(ui::shape(outline, ui::ShapeStyle{.stroke = ui::Paint(withOpacity(Qt::white, 0.1)), .strokeStyle = {.width = 1}, .inner = true}));
}

} // namespace tallomar
