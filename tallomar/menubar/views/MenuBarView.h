#pragma once

#include "tallomar/menubar/model/PillState.h"
#include "ui/Context.h"
#include "ui/View.h"

#include <QColor>

namespace tallomar {

class Assets;
class ImageCache;

// The menu-bar pill for one state, 236 points wide (246 when attached to the notch by a black
// strip on its left) and as tall as its host says. It follows the environment's colour scheme,
// which the hosts set to the menu bar's; it keeps no state of its own and handles no clicks.
struct MenuBarView {
    static constexpr double pillWidth = 236;
    static constexpr double strip = 10;

    PillState state;
    double height = 22;
    bool attached = false;
    bool hasNotch = true;
    Assets* assets = nullptr;
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
    static QColor barInk(ui::ColorScheme scheme);
    // The menu bar's own colour in each scheme, for hosts that must draw the bar themselves.
    static QColor barColor(ui::ColorScheme scheme);
    // What the screen reader says of the pill, which it reads as one element.
    QString spokenText() const;

private:
    ui::View pill(ui::Context& context) const;
    ui::View clearPill(Face face, const ui::View& content, const QColor& ink) const;
    ui::View facePill(Face face, const ui::View& content) const;
};

} // namespace tallomar
