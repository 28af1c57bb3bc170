/*
 * Lays out an optional black strip and the pill in a row, and builds the spoken label from the
 * same state. The state's kind picks the maker: sponsors go to their own view, gray and preparing
 * states get a clear plate with the cut-out glyph, and yellow and instruction states get a warning
 * plate with the face artwork. The helpers at the top build the content right of the glyph or
 * artwork, which the two plate makers then place and clip.
 */
#include "tallomar/menubar/views/MenuBarView.h"

#include "tallomar/core/Assets.h"
#include "tallomar/core/Theme.h"
#include "tallomar/menubar/views/Chevron.h"
#include "tallomar/menubar/views/CutFace.h"
#include "tallomar/menubar/views/HangingShape.h"
#include "tallomar/menubar/views/MinuteEdge.h"
#include "tallomar/menubar/views/PulsingText.h"
#include "tallomar/menubar/views/SponsorPill.h"
#include "ui/Accessibility.h"

#include <QPainter>
#include <map>

namespace tallomar {

namespace {

using ui::Alignment;
using ui::FrameBounds;
using ui::Insets;
using ui::Proposal;
using ui::View;
using ui::Weight;

ui::TextStyle style(double size, Weight weight, const QColor& color)
{
    return ui::TextStyle{.font = {size, weight}, .color = color};
}

// Takes the room right of the glyph or artwork and centres its text in it.
View centred(const View& view)
{
    return view.frame(FrameBounds{.maxWidth = Proposal::infinity});
}

// The glyph as a picture kept per face and ink, drawn once per pixel size: the pill is painted
// on every frame of its pulse or edge, and the glyph's cut-out visor would need a layer each time.
View glyph(Face face, const QColor& ink)
{
    // Keyed by face and ink with its alpha, so the light and dark schemes each get their own
    // picture; entries stay until the process ends.
    static std::map<std::pair<Face, QRgb>, ui::Image> pictures;
    auto [found, added] = pictures.try_emplace({face, ink.rgba()});
    if (added) {
        found->second = ui::Image(QSizeF(22, 20), [face, ink](QSize pixels) {
            QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined contents, and the visor must stay see-through.
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            CutFace::draw(painter, pixels, face, ink);
            return picture;
        });
    }
    return ui::image(found->second, true);
}

View grayContent(const PillState::Gray& gray, const QColor& ink)
{
    const View status = ui::text(gray.text, style(11.5, Weight::semibold, ink));
    // Centred text takes all the room, and `side` is then not drawn; spokenText leaves it out on
    // the same test.
    if (gray.centered)
        return centred(status);
    std::vector<View> row{status, ui::spacer()};
    if (gray.side) {
        QColor sideInk = ink;
        // Replaces the ink's alpha rather than multiplying it.
        sideInk.setAlphaF(0.75);
        row.push_back(ui::text(*gray.side, style(11.5, Weight::regular, sideInk)).fixedSize());
    }
    return ui::hstack(std::move(row), 9).padding(Insets{0, 9, 0, 10});
}

View yellowContent(const PillState::Yellow& yellow)
{
    const View message = ui::text(yellow.text, style(11.5, Weight::semibold, Theme::warnInk()));
    const View chevron = ui::shape(Chevron::shape(),
                                   ui::ShapeStyle{.stroke = ui::Paint(Theme::warnInk()),
                                                  .strokeStyle = {.width = 1.6, .cap = Qt::RoundCap, .join = Qt::RoundJoin}})
                             .frame(7, 11);
    // The centred text takes up the slack by itself, where the plain one needs a spacer to push
    // the chevron to the right end.
    std::vector<View> row = yellow.centered ? std::vector<View>{centred(message)} : std::vector<View>{message, ui::spacer()};
    row.push_back(chevron);
    // Centred text has no leading inset, so it is centred over the whole stretch between the
    // artwork and the chevron.
    return ui::hstack(std::move(row), 0).padding(Insets{0, yellow.centered ? 0.0 : 9.0, 0, 10});
}

View instructionContent()
{
    static const QColor keySign("#FFE2AE");
    const View keyCap = ui::text(QStringLiteral("⌘"), style(10.5, Weight::semibold, keySign))
                            .frame(19, 17)
                            .background(ui::shape(ui::Shape::roundedRect(4.5), ui::ShapeStyle{.fill = ui::Paint(Theme::warnInk())}));
    return ui::hstack({keyCap, ui::text(PillState::instructionText(), style(11.5, Weight::semibold, Theme::warnInk())), ui::spacer()}, 4)
        .padding(Insets{0, 9, 0, 0});
}

} // namespace

QColor MenuBarView::barInk(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::dark ? QColor(Qt::white) : Theme::lightBarInk();
}

QColor MenuBarView::barColor(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::dark ? QColor(0x2B, 0x2B, 0x30) : QColor(0xE4, 0xE4, 0xE8);
}

View MenuBarView::body(ui::Context& context) const
{
    std::vector<View> row;
    // The strip adds to the width, 236 + 10 = 246, and the pill itself stays the same size.
    if (attached)
        row.push_back(ui::fill(Qt::black).frame(strip, height));
    row.push_back(pill(context).frame(pillWidth, height));
    return ui::hstack(std::move(row), 0)
        .frame(attached ? pillWidth + strip : pillWidth, height)
        .with(ui::accessibilityLabel(spokenText()));
}

QString MenuBarView::spokenText() const
{
    switch (state.kind()) {
    case PillState::Kind::sponsor: {
        const Ad& ad = state.asSponsor()->ad;
        // An empty tagline is left out so the label does not end in a comma.
        return ad.tagline.isEmpty() ? ad.sponsorName : ad.sponsorName + ", " + ad.tagline;
    }
    case PillState::Kind::gray: {
        const PillState::Gray& gray = *state.asGray();
        return gray.side && !gray.centered ? gray.text + ", " + *gray.side : gray.text;
    }
    case PillState::Kind::yellow:
        return state.asYellow()->text;
    case PillState::Kind::instruction:
        // The sign is drawn as a key cap of its own, so it has to be added to the words here.
        return QStringLiteral("⌘ ") + PillState::instructionText();
    case PillState::Kind::preparing:
        return PillState::preparingText();
    }
    return {};
}

View MenuBarView::pill(ui::Context& context) const
{
    // The clear pills lie on the bar itself and need its ink; the yellow ones bring their own
    // plate and take the warning ink.
    const QColor ink = barInk(context.environment().colorScheme);
    switch (state.kind()) {
    case PillState::Kind::sponsor: {
        const PillState::Sponsor& sponsor = *state.asSponsor();
        return SponsorPill{sponsor.ad, sponsor.progress, height, attached, images}.body(context);
    }
    case PillState::Kind::gray:
        return clearPill(state.asGray()->face, grayContent(*state.asGray(), ink), ink);
    case PillState::Kind::yellow:
        return facePill(state.asYellow()->face, yellowContent(*state.asYellow()));
    case PillState::Kind::instruction:
        return facePill(Face::b2, instructionContent());
    case PillState::Kind::preparing: {
        const PulsingText words{PillState::preparingText(), style(11.5, Weight::semibold, ink)};
        return clearPill(Face::b5, centred(words.body(context)), ink);
    }
    }
    return {};
}

View MenuBarView::clearPill(Face face, const View& content, const QColor& ink) const
{
    // Attached, the left side meets the strip, so only the right corner is rounded, at 6 points
    // instead of 5.
    const ui::Shape outline = HangingShape{attached ? 6.0 : 5.0, !attached}.shape();
    QColor edgeInk = ink;
    edgeInk.setAlphaF(0.5);
    // The edge is drawn untrimmed. It starts at 0 when attached and at 6 otherwise, which keeps it
    // clear of the rounded bottom-left corner.
    const View edge = ui::shape(MinuteEdge{attached ? 0.0 : 6.0}.shape(),
                                ui::ShapeStyle{.stroke = ui::Paint(edgeInk), .strokeStyle = {.width = MinuteEdge::lineWidth}});
    // Below the status item's 22 points the negative trailing padding pulls the content left.
    const View mascot = glyph(face, ink).frame(22, 20).padding(Insets{0, 9, 0, (height - 22) / 2});
    return ui::hstack({mascot, content.fixedSize(false, true)}, 0)
        .frame(pillWidth, height, Alignment::leading())
        // Clear to the eye, yet every point of it takes clicks.
        .background(ui::shape(outline, ui::ShapeStyle{.fill = ui::Paint(QColor(0, 0, 0, 1))}))
        .overlay(edge)
        // Nothing drawn reaches the rounded corners, so a plain clip cuts the same as the
        // outline would, without an offscreen layer on each frame of the pulse.
        .clip(ui::Shape::rectangle());
}

View MenuBarView::facePill(Face face, const View& content) const
{
    // Attachment wins over the display: a detached pill is `away` on a display with a notch and
    // `flat` on one without.
    const FaceMode mode = attached ? FaceMode::notch : hasNotch ? FaceMode::away : FaceMode::flat;
    const std::optional<ui::Image> artwork = assets ? assets->face(face, mode) : std::nullopt;
    // Without artwork the empty square still holds its place, so the text does not shift.
    const View square = (artwork ? ui::image(*artwork, true) : View()).frame(height, height);
    std::vector<View> behind{ui::fill(Theme::warn())};
    if (!attached)
        behind.push_back(ui::fill(Qt::black).frame(16, height));
    // Here the fills do reach the corners, so the clip has to follow the outline, unlike in
    // clearPill.
    return ui::hstack({square, content.fixedSize(false, true)}, 0)
        .frame(pillWidth, height, Alignment::leading())
        .background(ui::zstack(std::move(behind), Alignment::leading()), Alignment::leading())
        .clip(HangingShape{attached ? 6.0 : 5.0, !attached}.shape());
}

} // namespace tallomar
