/*
 * Lays out children in a row, a column or on top of each other. A stack divides the offered length
 * in distribute(), and measuring, placing and baseline queries all start from that same division,
 * so they agree as long as they get the same proposal. Spacers are recognised by their
 * spacerMinimum() and take what the views leave over.
 */
#include "ui/ViewSupport.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {
namespace {

using namespace detail;

// One node for both directions: main() and cross() read a size along and across the stack, make()
// and offer() turn such pairs back into width and height.
class StackNode final : public Node {
public:
    StackNode(bool horizontal, std::vector<View> children, double spacing, Alignment alignment)
        : horizontal_(horizontal), children_(std::move(children)), spacing_(spacing), alignment_(alignment) {}

    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        const auto sizes = distribute(proposal, layout);
        // The empty case is separate because size() - 1 would wrap round to a huge unsigned
        // number.
        double mainTotal = children_.empty() ? 0 : spacing_ * (children_.size() - 1), crossMax = 0;
        for (const auto& [size, offered] : sizes) {
            mainTotal += main(size);
            crossMax = std::max(crossMax, cross(size));
        }
        if (onBaseline()) {
            // Lining up baselines can need more height than the tallest child. Heights 16 and 18
            // with baselines at 10 and 14 give 14 above and 6 below, so 20 in all.
            const auto baselines = this->baselines(sizes, layout);
            const double above = *std::max_element(baselines.begin(), baselines.end());
            double below = 0;
            for (size_t i = 0; i < sizes.size(); ++i)
                below = std::max(below, sizes[i].first.height() - baselines[i]);
            crossMax = above + below;
        }
        return make(mainTotal, crossMax);
    }

    void place(Placed& self, Layout& layout) const override
    {
        // Divides the original proposal, not the final rectangle, so that the children get the
        // sizes that size() counted.
        const auto sizes = distribute(self.proposal, layout);
        const auto baselines = onBaseline() ? this->baselines(sizes, layout) : std::vector<double>();
        const double above = baselines.empty() ? 0 : *std::max_element(baselines.begin(), baselines.end());
        double at = horizontal_ ? self.rect.x() : self.rect.y();
        for (size_t i = 0; i < children_.size(); ++i) {
            const QSizeF size = sizes[i].first;
            // Each child's lane is exactly its own length along the stack and the full extent
            // across it, so the alignment acts only across.
            QRectF lane = horizontal_ ? QRectF(at, self.rect.y(), size.width(), self.rect.height())
                                      : QRectF(self.rect.x(), at, self.rect.width(), size.height());
            QRectF rect = aligned(size, lane, alignment_);
            // Replaces the vertical position from aligned(): the child is lowered until its
            // baseline meets the deepest one.
            if (onBaseline())
                rect.moveTop(self.rect.y() + above - baselines[i]);
            layout.placeChild(self, children_[i], rect, int(i), sizes[i].second);
            at += main(size) + spacing_;
        }
    }

    // Without baseline alignment the answer comes from the first child in order that has a
    // baseline, shifted by where place() would put that child; with none, there is no baseline.
    std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const override
    {
        const auto sizes = distribute(proposal, layout);
        if (onBaseline()) {
            const auto baselines = this->baselines(sizes, layout);
            return *std::max_element(baselines.begin(), baselines.end());
        }
        const QSizeF whole = size(proposal, layout);
        double at = 0;
        for (size_t i = 0; i < children_.size(); ++i) {
            const QSizeF size = sizes[i].first;
            const QRectF lane = horizontal_ ? QRectF(at, 0, size.width(), whole.height())
                                            : QRectF(0, at, whole.width(), size.height());
            if (auto baseline = layout.firstBaseline(children_[i], sizes[i].second))
                return aligned(size, lane, alignment_).y() + *baseline;
            at += main(size) + spacing_;
        }
        return std::nullopt;
    }

private:
    // The check for children also lets callers dereference max_element without testing for an
    // empty list.
    bool onBaseline() const { return horizontal_ && alignment_.vertical == VAlign::firstTextBaseline && !children_.empty(); }
    // Each child's first baseline; a child without text stands on its bottom edge.
    std::vector<double> baselines(const std::vector<std::pair<QSizeF, Proposal>>& sizes, Layout& layout) const
    {
        std::vector<double> result(children_.size());
        for (size_t i = 0; i < children_.size(); ++i)
            result[i] = layout.firstBaseline(children_[i], sizes[i].second).value_or(sizes[i].first.height());
        return result;
    }
    double main(QSizeF size) const { return horizontal_ ? size.width() : size.height(); }
    double cross(QSizeF size) const { return horizontal_ ? size.height() : size.width(); }
    QSizeF make(double along, double across) const
    {
        return horizontal_ ? QSizeF(along, across) : QSizeF(across, along);
    }
    Proposal offer(std::optional<double> along, std::optional<double> across) const
    {
        return horizontal_ ? Proposal{along, across} : Proposal{across, along};
    }

    QSizeF childSize(size_t i, std::optional<double> along, std::optional<double> across, Layout& layout) const
    {
        // A spacer is at least its minimum long and has no extent across, so it never makes the
        // stack thicker.
        if (auto minimum = children_[i].node().spacerMinimum())
            return make(std::max(*minimum, along.value_or(*minimum)), 0);
        return layout.size(children_[i], offer(along, across));
    }

    // Children are offered an equal share of what is left, least flexible first, so that
    // rigid children take their size and flexible ones share the rest. Spacers come last and
    // only keep their minimum until then.
    std::vector<std::pair<QSizeF, Proposal>> distribute(const Proposal& proposal, Layout& layout) const
    {
        const auto along = horizontal_ ? proposal.width : proposal.height;
        const auto across = horizontal_ ? proposal.height : proposal.width;
        std::vector<std::pair<QSizeF, Proposal>> sizes(children_.size());
        // With no length offered there is nothing to share: each child is asked for its ideal
        // length and a spacer shrinks to its minimum.
        if (!along) {
            for (size_t i = 0; i < children_.size(); ++i)
                sizes[i] = {childSize(i, std::nullopt, across, layout), offer(std::nullopt, across)};
            return sizes;
        }
        std::vector<double> flexibility(children_.size());
        double reserved = 0;
        size_t views = 0;
        for (size_t i = 0; i < children_.size(); ++i) {
            if (auto minimum = children_[i].node().spacerMinimum()) {
                flexibility[i] = infinity;
                reserved += *minimum;
            } else {
                // Flexibility is the difference between the largest and smallest length the child
                // accepts; a view of fixed length gets 0 and is served first.
                flexibility[i] = main(childSize(i, infinity, across, layout)) - main(childSize(i, 0, across, layout));
                ++views;
            }
        }
        // Starts in child order, which the stable sort keeps among equally flexible children.
        std::vector<size_t> order(children_.size());
        std::iota(order.begin(), order.end(), 0);
        // Spacers after every view, also after a view that stretches without bound.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const bool spacerA = children_[a].node().spacerMinimum().has_value();
            const bool spacerB = children_[b].node().spacerMinimum().has_value();
            return spacerA != spacerB ? spacerB : flexibility[a] < flexibility[b];
        });
        double remaining = *along - (children_.empty() ? 0 : spacing_ * (children_.size() - 1));
        size_t left = children_.size();
        for (size_t i : order) {
            const bool isView = !children_[i].node().spacerMinimum();
            // Views may not use the spacers' minimums. Take 300 with spacing 10, a fixed view of
            // 50, a spacer of at least 20 and a stretching view: 280 remain. The fixed view is
            // offered 260 / 2 = 130 and takes 50, the stretching one gets 230 - 20 = 210, and the
            // spacer the last 20.
            const double room = isView ? remaining - reserved : remaining;
            // Once the views are served, `left` counts only spacers. Too little room is offered as
            // zero, never as a negative length.
            const double share = std::isinf(room) ? room : std::max(0.0, room / double(isView ? views-- : left));
            // The offer is kept beside the size because baselines and placement must use the
            // proposal the child was measured with.
            sizes[i] = {childSize(i, share, across, layout), offer(share, across)};
            // An unbounded length stays unbounded; subtracting an infinite child from it would
            // give NaN.
            if (!std::isinf(remaining))
                remaining -= main(sizes[i].first);
            --left;
        }
        return sizes;
    }

    bool horizontal_;
    std::vector<View> children_;
    double spacing_;
    Alignment alignment_;
};

// Offers every child the full proposal and grows to the largest width and the largest height among
// them, which may come from different children. place() measures again with the same proposal, so
// the sizes match, and later children are placed in front.
class ZStackNode final : public Node {
public:
    ZStackNode(std::vector<View> children, Alignment alignment) : children_(std::move(children)), alignment_(alignment) {}

    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        QSizeF result;
        for (const auto& child : children_)
            result = result.expandedTo(layout.size(child, proposal));
        return result;
    }

    void place(Placed& self, Layout& layout) const override
    {
        const Proposal& offered = self.proposal;
        for (size_t i = 0; i < children_.size(); ++i)
            layout.placeChild(self, children_[i], aligned(layout.size(children_[i], offered), self.rect, alignment_),
                              int(i), offered);
    }

private:
    std::vector<View> children_;
    Alignment alignment_;
};

// Inside a stack, childSize() works out its length from spacerMinimum() without calling size(),
// which answers when another kind of parent measures it.
class SpacerNode final : public Node {
public:
    explicit SpacerNode(double minimum) : minimum_(minimum) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        return flexible(proposal, QSizeF(minimum_, minimum_));
    }
    std::optional<double> spacerMinimum() const override { return minimum_; }

private:
    double minimum_;
};

} // namespace

View hstack(std::vector<View> children, double spacing, VAlign alignment)
{
    return make<StackNode>(true, std::move(children), spacing, Alignment{HAlign::center, alignment});
}
View vstack(std::vector<View> children, double spacing, HAlign alignment)
{
    return make<StackNode>(false, std::move(children), spacing, Alignment{alignment, VAlign::center});
}
View zstack(std::vector<View> children, Alignment alignment) { return make<ZStackNode>(std::move(children), alignment); }
View spacer(double minLength) { return make<SpacerNode>(minLength); }

} // namespace ui
