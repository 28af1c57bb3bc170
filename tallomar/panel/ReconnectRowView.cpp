/*
 * Draws one of two rows, both 320 points wide: the waiting state puts its message above two
 * buttons, and any other state puts the failure message and a retry button on a single line.
 */
#include "tallomar/panel/ReconnectRowView.h"

#include "tallomar/core/Theme.h"
#include "tallomar/panel/LinkTile.h"
#include "tallomar/panel/SmallButton.h"

namespace tallomar {

using namespace ui;

View ReconnectRowView::body() const
{
    const TextStyle message{.font = {12, Weight::regular}, .color = text, .lineLimit = 1, .minimumScale = 0.7};
    const View tile = LinkTile(assets, 20).body();
    if (row == ReconnectRow::waiting) {
        // The two buttons and their gap fill the row exactly: 156 + 8 + 156 = 320.
        const View buttons = hstack({SmallButton{"Cancelar", 156, 28, 8, Qt::transparent, Qt::white, true, onCancel}.body(),
                                     SmallButton{"Volver a abrir", 156, 28, 8, QColor::fromRgbF(1, 1, 1, 0.12), Qt::white,
                                                 true, onReopen}
                                         .body()},
                                    8);
        return vstack({hstack({tile, ui::text(QStringLiteral("Termina en tu navegador."), message)}, 8).frame(std::nullopt, 20),
                       buttons},
                      8, HAlign::leading)
            .frame(320, std::nullopt, Alignment::leading());
    }
    const SmallButton retry{"Intentar de nuevo", 122, 24, 7, Theme::warn(), Theme::warnInk(), true, onRetry};
    // The message stretches over the free width, which keeps the retry button at the trailing
    // edge. The button and the two gaps take 122 + 16 points, leaving 182 for the tile and the
    // message.
    return hstack({tile,
                   ui::text(QStringLiteral("No pudimos reconectar."), message)
                       .frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::leading()}),
                   retry.body()},
                  8)
        .frame(320, 28);
}

} // namespace tallomar
