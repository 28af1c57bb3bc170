#include "tallomar/panel/BarFullAnimationView.h"

#include "tallomar/panel/BarFullAnimation.h"
#include "tallomar/panel/BarFullStrip.h"

#include "ui/Accessibility.h"

#include <algorithm>

namespace tallomar {

ui::View BarFullAnimationView::body(ui::Context& context) const
{
    ui::Context film = context.scope(QStringLiteral("barFullFilm"));
    if (film.reduceMotion())
        return BarFullStrip{kind, 8}.body(film).with(ui::accessibilityHidden());

    constexpr double displayFrame = 1.0 / 60;
    const double start = film.store().value(film.key(QStringLiteral("start")), film.now());
    const double elapsed = film.now() - start;
    // Between phase changes and outside the fades the picture stands still (its own animations
    // ask for their frames), so the next frame is due only at the next change.
    film.timeline(std::max(BarFullAnimation::untilNextChange(elapsed), displayFrame));
    return BarFullStrip{kind, BarFullAnimation::phase(elapsed)}
        .body(film)
        .opacity(BarFullAnimation::opacity(elapsed))
        .with(ui::accessibilityHidden());
}

} // namespace tallomar
