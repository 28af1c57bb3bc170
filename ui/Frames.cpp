/*
 * These modifiers change the space a view gets, not how it paints. Each frame, fixed size or
 * padding turns the proposal it receives into one for its child, derives its own size from the
 * child's answer, and later places the child. Measuring, baseline and placing all go through the
 * node's offered(), because a child placed under another proposal than it was measured with could,
 * for instance, wrap its text differently. An offset only moves the child when it is placed.
 */
#include "ui/ViewSupport.h"

namespace ui {
namespace {

using namespace detail;

class FrameNode final : public WrapperNode {
public:
    FrameNode(View child, std::optional<double> width, std::optional<double> height, Alignment alignment)
        : WrapperNode(std::move(child)), width_(width), height_(height), alignment_(alignment) {}

    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        const QSizeF inner = layout.size(child_, offered(proposal));
        // A fixed dimension is reported whatever the child answers: a child 120 wide in a frame of
        // 100 still counts as 100, and it is placed at its own 120, overhanging the frame.
        return {width_.value_or(inner.width()), height_.value_or(inner.height())};
    }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const override
    {
        // The frame's own size is needed because alignment moves the child, and its baseline with
        // it, inside a taller frame.
        return alignedBaseline(child_, offered(proposal), size(proposal, layout), alignment_, layout);
    }
    void place(Placed& self, Layout& layout) const override
    {
        const Proposal offer = offered(self.proposal);
        layout.placeChild(self, child_, aligned(layout.size(child_, offer), self.rect, alignment_), 0, offer);
    }

private:
    Proposal offered(const Proposal& proposal) const
    {
        return {width_ ? width_ : proposal.width, height_ ? height_ : proposal.height};
    }
    std::optional<double> width_, height_;
    Alignment alignment_;
};

class FlexFrameNode final : public WrapperNode {
public:
    FlexFrameNode(View child, FrameBounds bounds) : WrapperNode(std::move(child)), b_(bounds) {}

    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        const QSizeF inner = layout.size(child_, offered(proposal));
        return {result(proposal.width, inner.width(), b_.minWidth, b_.idealWidth, b_.maxWidth),
                result(proposal.height, inner.height(), b_.minHeight, b_.idealHeight, b_.maxHeight)};
    }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const override
    {
        return alignedBaseline(child_, offered(proposal), size(proposal, layout), b_.alignment, layout);
    }
    void place(Placed& self, Layout& layout) const override
    {
        const Proposal offer = offered(self.proposal);
        layout.placeChild(self, child_, aligned(layout.size(child_, offer), self.rect, b_.alignment), 0, offer);
    }

private:
    static std::optional<double> offer(std::optional<double> proposed, std::optional<double> minimum,
                                       std::optional<double> ideal, std::optional<double> maximum)
    {
        // Without a proposal the child is asked for the ideal size, or for its own choice if there
        // is none.
        if (!proposed)
            return ideal;
        double value = *proposed;
        if (minimum)
            value = std::max(value, *minimum);
        // Applied last, so the maximum wins over a larger minimum.
        if (maximum)
            value = std::min(value, *maximum);
        return value;
    }
    static double result(std::optional<double> proposed, double inner, std::optional<double> minimum,
                         std::optional<double> ideal, std::optional<double> maximum)
    {
        // The ideal is held between the bounds: an ideal of 50 becomes 60 under a minimum of 60,
        // and 40 under a maximum of 40.
        if (!proposed && ideal)
            return std::max(minimum.value_or(*ideal), std::min(*ideal, maximum.value_or(*ideal)));
        // With nothing proposed, the child's own size stands in, so only the bounds can change the
        // result.
        const double offered = proposed.value_or(inner);
        double value = inner;
        // A minimum lets the frame become smaller than its child: with 80 proposed, a child of 120
        // and a minimum of 50, the frame is 80; with 30 proposed it is 50. Without a minimum it
        // stays at 120.
        if (minimum)
            value = std::max(*minimum, std::min(value, offered));
        // A maximum lets the frame grow past its child towards the proposal: a child of 40 with
        // 200 proposed and a maximum of 150 gives 150, and an infinite maximum fills all 200.
        if (maximum)
            value = std::min(*maximum, std::max(value, offered));
        return value;
    }
    Proposal offered(const Proposal& p) const
    {
        return {offer(p.width, b_.minWidth, b_.idealWidth, b_.maxWidth),
                offer(p.height, b_.minHeight, b_.idealHeight, b_.maxHeight)};
    }
    FrameBounds b_;
};

class FixedSizeNode final : public WrapperNode {
public:
    FixedSizeNode(View child, bool horizontal, bool vertical)
        : WrapperNode(std::move(child)), horizontal_(horizontal), vertical_(vertical) {}
    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        return layout.size(child_, offered(proposal));
    }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const override
    {
        return alignedBaseline(child_, offered(proposal), size(proposal, layout), {}, layout);
    }
    void place(Placed& self, Layout& layout) const override
    {
        const Proposal offer = offered(self.proposal);
        // The child keeps the size it was measured at, even where the rectangle given is smaller.
        layout.placeChild(self, child_, aligned(layout.size(child_, offer), self.rect, {}), 0, offer);
    }

private:
    Proposal offered(const Proposal& p) const
    {
        // Leaving a dimension open makes the child answer without a limit, so text with an open
        // width stays unwrapped however little was proposed.
        return {horizontal_ ? std::nullopt : p.width, vertical_ ? std::nullopt : p.height};
    }
    bool horizontal_, vertical_;
};

class PaddingNode final : public WrapperNode {
public:
    PaddingNode(View child, Insets insets) : WrapperNode(std::move(child)), insets_(insets) {}
    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        const QSizeF inner = layout.size(child_, offered(proposal));
        // Adds back what offered() takes away: a child that answers 60 between insets of 8 and 8
        // makes 76.
        return {inner.width() + insets_.leading + insets_.trailing, inner.height() + insets_.top + insets_.bottom};
    }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const override
    {
        const auto inner = layout.firstBaseline(child_, offered(proposal));
        // A child without a baseline has to stay without one; the top inset alone would pass for a
        // real baseline.
        return inner ? std::optional<double>(insets_.top + *inner) : std::nullopt;
    }
    void place(Placed& self, Layout& layout) const override
    {
        // The child gets all the room inside the insets, not the size it answered, so it stretches
        // with the padding's rectangle.
        const QRectF inner = self.rect.adjusted(insets_.leading, insets_.top, -insets_.trailing, -insets_.bottom);
        layout.placeChild(self, child_, inner, 0, offered(self.proposal));
    }

private:
    Proposal offered(const Proposal& p) const
    {
        return {shrink(p.width, insets_.leading + insets_.trailing), shrink(p.height, insets_.top + insets_.bottom)};
    }
    Insets insets_;
};

// Only place() is overridden, so the shift has no part in the size reported, and the child may
// land outside this node's rectangle.
class OffsetNode final : public WrapperNode {
public:
    OffsetNode(View child, QPointF by) : WrapperNode(std::move(child)), by_(by) {}
    void place(Placed& self, Layout& layout) const override
    {
        layout.placeChild(self, child_, self.rect.translated(by_), 0, self.proposal);
    }

private:
    QPointF by_;
};

} // namespace

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const
{
    return make<FrameNode>(*this, width, height, alignment);
}
View View::frame(const FrameBounds& bounds) const { return make<FlexFrameNode>(*this, bounds); }
View View::fixedSize(bool horizontal, bool vertical) const { return make<FixedSizeNode>(*this, horizontal, vertical); }
// The order of calls matters, since each wraps the one before: padding of 8 inside a frame 100
// wide gives 100 in all, while the same padding around that frame gives 116.
View View::padding(const Insets& insets) const { return make<PaddingNode>(*this, insets); }
View View::offset(double dx, double dy) const { return make<OffsetNode>(*this, QPointF(dx, dy)); }

} // namespace ui
