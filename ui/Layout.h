#pragma once

#include "ui/Placed.h"
#include "ui/Proposal.h"

#include <QImage>
#include <map>
#include <optional>
#include <tuple>

namespace ui {

class View;

// The two passes: sizes are asked for with proposals (memoised for this pass), then views are
// placed top-down.
class Layout {
public:
    // `pressed` is the identity of the button held down, whose pressed label is placed.
    explicit Layout(QString pressed = {});

    QSizeF size(const View& view, const Proposal& proposal);
    // Where the view's first text baseline stands below its top when offered `proposal`.
    std::optional<double> firstBaseline(const View& view, const Proposal& proposal);
    // The view takes the size it asks for when offered the bounds, centred in them.
    Placed place(const View& view, const QRectF& bounds);
    // Places one child of `parent` at `rect`, the size it took when offered `proposal`;
    // `index` names it unless it carries an id.
    void placeChild(Placed& parent, const View& child, const QRectF& rect, int index, const Proposal& proposal);
    bool isPressed(const QString& identity) const { return !pressed_.isEmpty() && identity == pressed_; }

private:
    QString pressed_;
    std::map<std::tuple<const void*, double, double>, QSizeF> sizes_;
};

// Lays `view` out in a `size` frame and paints it on a transparent image at `scale` pixels per
// point.
QImage render(const View& view, QSizeF size, double scale, const QString& pressed = {});

} // namespace ui
