#pragma once

// Helpers shared by the files that define the node kinds; not for views outside ui/.
#include "ui/Layout.h"
#include "ui/Node.h"
#include "ui/Placed.h"
#include "ui/View.h"

#include <algorithm>
#include <memory>

namespace ui::detail {

constexpr double infinity = Proposal::infinity;

inline QPointF alignedOrigin(QSizeF inner, const QRectF& outer, Alignment alignment)
{
    double x = outer.x(), y = outer.y();
    if (alignment.horizontal == HAlign::center)
        x += (outer.width() - inner.width()) / 2;
    else if (alignment.horizontal == HAlign::trailing)
        x += outer.width() - inner.width();
    if (alignment.vertical == VAlign::center)
        y += (outer.height() - inner.height()) / 2;
    else if (alignment.vertical == VAlign::bottom)
        y += outer.height() - inner.height();
    return {x, y};
}

inline QRectF aligned(QSizeF inner, const QRectF& outer, Alignment alignment)
{
    return QRectF(alignedOrigin(inner, outer, alignment), inner);
}

inline std::optional<double> shrink(std::optional<double> value, double by)
{
    return value ? std::optional<double>(std::max(0.0, *value - by)) : std::nullopt;
}

// A flexible leaf: takes what it is offered, `ideal` when offered nothing.
inline QSizeF flexible(const Proposal& proposal, QSizeF ideal)
{
    return {proposal.width.value_or(ideal.width()), proposal.height.value_or(ideal.height())};
}

// Nodes that wrap one child.
class WrapperNode : public Node {
public:
    explicit WrapperNode(View child) : child_(std::move(child)) {}
    QSizeF size(const Proposal& proposal, Layout& layout) const override { return layout.size(child_, proposal); }
    void place(Placed& self, Layout& layout) const override
    {
        layout.placeChild(self, child_, self.rect, 0, self.proposal);
    }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const override
    {
        return layout.firstBaseline(child_, proposal);
    }
    std::optional<QPainterPath> outline(const Placed& self) const override
    {
        return self.children.size() == 1 ? self.children[0].node->outline(self.children[0]) : std::nullopt;
    }

protected:
    View child_;
};

template <class T, class... Args>
View make(Args&&... args)
{
    return View(std::make_shared<const T>(std::forward<Args>(args)...));
}

// The first baseline of `child` offered `offer`, aligned in a frame of `outer` size.
inline std::optional<double> alignedBaseline(const View& child, const Proposal& offer, QSizeF outer,
                                             Alignment alignment, Layout& layout)
{
    const auto baseline = layout.firstBaseline(child, offer);
    if (!baseline)
        return std::nullopt;
    return aligned(layout.size(child, offer), QRectF(QPointF(), outer), alignment).y() + *baseline;
}

// The drawings a placed tree makes, counted up to 2.
inline int drawingsIn(const Placed& placed)
{
    if (placed.node->compositesAsOne())
        return 1;
    int count = placed.node->drawings();
    for (size_t i = 0; i < placed.children.size() && count < 2; ++i)
        count += drawingsIn(placed.children[i]);
    return std::min(count, 2);
}

// The union of the rectangles of the views in a placed tree that draw; frames and padding
// around them do not count.
inline QRectF drawnExtent(const Placed& placed)
{
    QRectF result = placed.node->drawings() > 0 ? placed.rect : QRectF();
    for (const Placed& child : placed.children)
        result |= drawnExtent(child);
    return result;
}

} // namespace ui::detail
