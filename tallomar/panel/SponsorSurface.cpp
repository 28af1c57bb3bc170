#include "tallomar/panel/SponsorSurface.h"

#include "tallomar/panel/SponsorCardColors.h"
#include "tallomar/panel/WithOpacity.h"
#include "tallomar/shell/Color.h"

#include <algorithm>

namespace tallomar {

ui::View sponsorSurface(ui::Context& context, const ui::View& content, const Ad& ad, double radius,
                        std::optional<double> progress, std::optional<QColor> fill)
{
    const QColor surface = fill.value_or(SponsorCardColors::surface(ad));
    const bool light = isLight(surface);
    const QColor highlight = withOpacity(Qt::white, light ? 0.4 : 0.15);
    const QColor title = SponsorCardColors::title(ad);
    std::optional<double> shown;
    if (progress)
        shown = context.animated(QStringLiteral("sponsorSurface.progress"), *progress, ui::Animation::linear(1));

    const ui::View edges = ui::canvas([=](QPainter& painter, QSizeF size) {
        painter.fillRect(QRectF(0, 0, size.width(), 1), highlight);
        if (!shown)
            return;
        const double bottom = size.height() - 1;
        painter.fillRect(QRectF(0, bottom, size.width(), 1), withOpacity(title, light ? 0.14 : 0.2));
        painter.fillRect(QRectF(0, bottom, std::max(0.0, size.width() * *shown), 1),
                         withOpacity(title, light ? 1.0 : 0.92));
    });
    const ui::Shape outline = ui::Shape::roundedRect(radius);
    const ui::View border = ui::shape(outline, ui::ShapeStyle{.stroke = ui::Paint(withOpacity(light ? Qt::black : Qt::white,
                                                                                             light ? 0.06 : 0.1)),
                                                              .strokeStyle = {.width = 1},
                                                              .inner = true});
    return content.background(ui::fill(surface)).overlay(edges).clip(outline).overlay(border);
}

} // namespace tallomar
