/*
 * Gathers the parts that are present into one label and hands the button two styled copies of it,
 * differing only in the style's flag.
 */
#include "tallomar/panel/ActionButton.h"

#include "tallomar/core/Theme.h"
#include "tallomar/panel/SurfaceButtonStyle.h"

namespace tallomar {

using namespace ui;

View ActionButton::body() const
{
    std::vector<View> parts{ui::symbol(symbol, 12, Theme::icon())};
    if (title)
        parts.push_back(text(*title, TextStyle{.font = {12.5, Weight::medium}, .color = Theme::text()}).fixedSize());
    if (chevron)
        parts.push_back(ui::symbol(QStringLiteral("chevron.down"), 7.5, Theme::muted()));
    // The inner frame fills whatever it is offered; the outer one fixes the height and leaves the
    // width open.
    const View label = hstack(std::move(parts), 5)
                           .frame(FrameBounds{.maxWidth = Proposal::infinity, .maxHeight = Proposal::infinity})
                           .frame(std::nullopt, 40);
    const SurfaceButtonStyle style;
    return button(style.body(label, false), action, Shape::roundedRect(10), true, style.body(label, true));
}

} // namespace tallomar
