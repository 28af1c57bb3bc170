#include "tallomar/panel/SponsorSurface.h"

#include "tallomar/core/Color.h"
#include "tallomar/core/Theme.h"
#include "tallomar/panel/SponsorCardColors.h"

#include <QPainterPath>
#include <algorithm>

namespace tallomar {

namespace {

// The part of `outline` inside the band that `band` cuts from the frame: the rounded corners
// trim the lines along the edges without a clipping layer.
ui::Shape within(const ui::Shape& outline, std::function<QRectF(const QRectF&)> band)
{
    return ui::Shape([=](const QRectF& frame) {
        QPainterPath part;
        part.addRect(band(frame));
        return outline.path(frame).intersected(part);
    });
}

// A 1-point band inside the edge: a stroke inset by half its width, filled instead of stroked.
ui::Shape border(double radius)
{
    return ui::Shape([=](const QRectF& frame) {
        QPainterPath band = ui::Shape::roundedRect(radius).path(frame);
        band.addPath(ui::Shape::roundedRect(std::max(0.0, radius - 1)).path(frame.adjusted(1, 1, -1, -1)));
        band.setFillRule(Qt::OddEvenFill);
        return band;
    });
}

ui::View painted(const ui::Shape& shape, const QColor& color)
{
    return ui::shape(shape, ui::ShapeStyle{.fill = ui::Paint(color)});
}

} // namespace

ui::Modifier sponsorSurface(ui::Context& context, const Ad& ad, double radius, std::optional<double> progress,
                            std::optional<QColor> fill)
{
    const QColor surface = fill.value_or(SponsorCardColors::surface(ad));
    const bool light = isLight(surface);
    const QColor title = SponsorCardColors::title(ad);
    const ui::Shape outline = ui::Shape::roundedRect(radius);
    const QColor borderInk = light ? Qt::black : Qt::white;
    const double borderOpacity = light ? 0.06 : 0.1;
    // The border and the lines along the top and bottom lie wholly on the surface, the lines
    // under the border, so each is painted in its colour already blended: opaque fills of
    // shapes this large cost a fraction of translucent ones on every frame.
    const auto underBorder = [&](const QColor& ink, double opacity) {
        return mixed(mixed(surface, ink, opacity), borderInk, borderOpacity);
    };

    std::vector<ui::View> edges{painted(border(radius), mixed(surface, borderInk, borderOpacity)),
                                painted(within(outline, [](const QRectF& frame) { return QRectF(frame.topLeft(), QSizeF(frame.width(), 1)); }),
                                        underBorder(Qt::white, light ? 0.4 : 0.15))};
    if (progress) {
        // No card is wider than the dropdown: a device pixel of its line is at least this share.
        constexpr double widestCard = 360;
        const ui::Animation glide = ui::Animation::linear(1).withVisibleStep(1 / (widestCard * context.environment().displayScale));
        const double shown = context.animated(QStringLiteral("sponsorSurface.progress"), *progress, glide);
        const auto bottom = [](double share) {
            return [share](const QRectF& frame) {
                return QRectF(frame.left(), frame.bottom() - 1, std::max(0.0, frame.width() * share), 1);
            };
        };
        edges.push_back(painted(within(outline, bottom(1)), underBorder(title, light ? 0.14 : 0.2)));
        edges.push_back(painted(within(outline, bottom(shown)), underBorder(title, light ? 1.0 : 0.92)));
    }
    return [=](const ui::View& content) {
        // What overflows is cut at the surface's edge; the content's inset keeps it off the corners.
        return content.clip(ui::Shape::rectangle()).background(painted(outline, surface)).overlay(ui::zstack(edges));
    };
}

} // namespace tallomar
