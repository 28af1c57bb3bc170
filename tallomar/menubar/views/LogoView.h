#pragma once

#include "tallomar/core/Ad.h"
#include "ui/Context.h"
#include "ui/View.h"

#include <QColor>
#include <optional>

namespace tallomar {

class ImageCache;

// A sponsor's logo tile: the remote logo once the cache has it, else the ad's symbol, else the
// first letter of the sponsor's name, upper-cased, on a rounded background. The logo is asked
// for when the tile comes on screen; hosts redraw when the cache announces a change.
struct LogoView {
    Ad ad;
    double size = 20;
    double cornerRadius = 5;
    bool inverted = false; // the sponsor's own colours; otherwise a white tile
    std::optional<double> artworkHeight{}; // a taller tile; its logo then has no inset
    std::optional<QColor> cardColor{};     // the surface beneath a white tile
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
    // The ink of the symbol and the letter.
    QColor foreground() const;
};

} // namespace tallomar
