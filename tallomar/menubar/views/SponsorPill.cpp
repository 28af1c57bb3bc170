/*
 * Draws a sponsor's pill as a stack of layers placed by offsets from the top left corner, with one
 * set of sizes for the attached pill and one for the free one. Name and tagline are cut to length,
 * fitted to the text width and then drawn at the fitted sizes. The progress is limited before it
 * becomes the animated trim of the edge, so no animation ever aims outside 0 to 1.
 */
#include "tallomar/menubar/views/SponsorPill.h"

#include "tallomar/menubar/views/HangingShape.h"
#include "tallomar/menubar/views/LogoView.h"
#include "tallomar/menubar/views/MinuteEdge.h"
#include "tallomar/menubar/views/PillTextFit.h"
#include "tallomar/menubar/views/SponsorColors.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace tallomar {

namespace {

double shownProgress(double progress)
{
    // std::clamp would hand NaN straight through, since each comparison with it is false, so it is
    // caught first.
    return std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
}

} // namespace

ui::View SponsorPill::body(ui::Context& context) const
{
    const double logoSide = attached ? 23 : 20;
    // With the 5 added below, this centres the logo: at height 22 a side of 20 gives top -4 and
    // the logo at 1, while a side of 23 gives -5.5 and -0.5, half a point over either edge.
    const double top = (height - 10 - logoSide) / 2;
    const double textX = attached ? 38 : 35;
    const double nameTop = top + (attached ? 5 : 3.33);
    const double lineTop = top + (attached ? 17.33 : 15.67);

    const QString name = ui::Fonts::prefix(ad.sponsorName, nameLength);
    const QString line = ui::Fonts::prefix(ad.tagline, taglineLength);
    const PillTextFit fit = PillTextFit::make(name, line, textWidth);
    const double lineSize = fit.lineSize * fit.lineScale;
    const QColor titleInk = SponsorColors::title(ad);

    // The edge moves a few points a second: frames between its device pixels would draw the same.
    const MinuteEdge minuteEdge{attached ? 0.0 : 6.0};
    const double edgeLength = minuteEdge.length(QRectF(0, 0, width, height));
    // One visible step is one device pixel of the edge: 250 points at scale 2 are 500 pixels, so a
    // step is 0.002 of the trim.
    const ui::Animation glide = (context.reduceMotion() ? ui::Animation::linear(0) : ui::Animation::linear(1))
                                    .withVisibleStep(1 / (edgeLength * context.environment().displayScale));
    const double edgeEnd = context.animated<double>("sponsor.edge", shownProgress(progress), glide);

    // A new ad is a new tile, which asks for the new logo.
    ui::Context tileContext = context.scope(QStringLiteral("logo.") + ad.id);
    const LogoView logo{.ad = ad, .size = logoSide, .cornerRadius = attached ? 6 : 5.33, .images = images};

    const ui::View nameText = ui::text(name, ui::TextStyle{.font = {fit.nameSize, ui::Weight::semibold}, .color = titleInk})
                                  .fixedSize()
                                  .frame(std::nullopt, 13);
    const ui::View lineText = ui::text(line, ui::TextStyle{.font = {lineSize, ui::Weight::regular, PillTextFit::tracking(lineSize)},
                                                           .color = SponsorColors::tagline(ad)})
                                  .fixedSize()
                                  .frame(std::nullopt, 11);
    const ui::View edge = ui::shape(minuteEdge.shape(),
                                    ui::ShapeStyle{.stroke = ui::Paint(titleInk),
                                                   .strokeStyle = {.width = MinuteEdge::lineWidth},
                                                   .trimTo = edgeEnd});
    // Later layers cover earlier ones: the fill comes first, and the edge last so that nothing
    // hides it.
    return ui::zstack({ui::fill(SponsorColors::background(ad)),
                       logo.body(tileContext).offset(7, top + 5),
                       nameText.offset(textX, nameTop),
                       lineText.offset(textX, lineTop),
                       edge},
                      ui::Alignment::topLeading())
        // Held at the top: a logo taller than a short pill must not push the fill down.
        .frame(width, height, ui::Alignment::topLeading())
        .clip(HangingShape{6, !attached}.shape());
}

} // namespace tallomar
