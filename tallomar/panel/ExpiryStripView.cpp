/*
 * Lays out the expiry warning as a fixed 348 by 40 strip: the link tile, the message and a
 * reconnect button whose state follows `strip.opening`.
 */
#include "tallomar/panel/ExpiryStripView.h"

#include "tallomar/core/Theme.h"
#include "tallomar/panel/LinkTile.h"
#include "tallomar/panel/SmallButton.h"

namespace tallomar {

using namespace ui;

View ExpiryStripView::body() const
{
    QColor buttonFill = Theme::warnInk();
    buttonFill.setAlphaF(0.12);
    // While opening, the button changes its title and is disabled, so a second click cannot start
    // another reconnect.
    const SmallButton reconnect{.title = strip.opening ? QStringLiteral("Abriendo…") : QStringLiteral("Reconectar"),
                                .width = 87,
                                .height = 24,
                                .radius = 7,
                                .fill = buttonFill,
                                .ink = Theme::warnInk(),
                                .enabled = !strip.opening,
                                .action = onReconnect};
    const TextStyle message{.font = {12, Weight::medium}, .color = Theme::warnInk(), .lineLimit = 1, .minimumScale = 0.7};
    // The message takes all the spare width, which keeps the button at the right end: 348 - 18
    // padding - 24 tile - 87 button - 16 gaps leaves 203 points, and longer text shrinks to 70% at
    // most.
    return hstack({LinkTile(assets, 24).body(),
                   text(strip.text, message).frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::leading()}),
                   reconnect.body()},
                  8)
        .padding(Insets{0, 10, 0, 8})
        .frame(348, 40)
        .background(shape(Shape::roundedRect(10), ShapeStyle{.fill = Paint(Theme::warn())}));
}

} // namespace tallomar
