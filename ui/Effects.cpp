/*
 * These modifiers wrap a view in a node that changes how it is painted: something laid behind or
 * over it, a mask, a clip, a fade, a blend or a shadow. Where the child has to be treated as one
 * picture, its node paints it into a Layer and composites that once it is complete. Other code
 * relies on what the nodes say about themselves: a shadow reads its child's outline(), and the
 * damage pass in collect() asks paintsAsBefore() and reach(). Those answers have to follow
 * whatever paint() does, since too small a damage area leaves old pixels on screen.
 */
#include "ui/ViewSupport.h"

#include "ui/Layer.h"
#include "ui/PixelCache.h"
#include "ui/Shadows.h"

#include <cmath>

namespace ui {
namespace {

using namespace detail;

class DecoratedNode final : public WrapperNode {
public:
    DecoratedNode(View child, View decoration, Alignment alignment, bool behind)
        : WrapperNode(std::move(child)), decoration_(std::move(decoration)), alignment_(alignment), behind_(behind) {}
    void place(Placed& self, Layout& layout) const override
    {
        // The decoration is offered the size this node ended up with, so it adapts to the content
        // and not the other way round.
        const Proposal offered = Proposal::of(self.rect.size());
        const QRectF decorationRect = aligned(layout.size(decoration_, offered), self.rect, alignment_);
        // Placing order is the order in children, which outline() counts on: a decoration behind
        // is children[0]. The numbers passed stay 0 for the child and 1 for the decoration in
        // either order.
        if (behind_)
            layout.placeChild(self, decoration_, decorationRect, 1, offered);
        layout.placeChild(self, child_, self.rect, 0, self.proposal);
        if (!behind_)
            layout.placeChild(self, decoration_, decorationRect, 1, offered);
    }
    // An opaque plate behind content that stays on it covers just what the plate covers.
    std::optional<QPainterPath> outline(const Placed& self) const override
    {
        if (!behind_)
            return std::nullopt;
        const Placed& plate = self.children[0];
        auto covered = plate.node->outline(plate);
        // Content that overhangs the plate would be missing from the outline. With a plate 100
        // wide and content drawn to 110 there is no answer, and ShadowNode takes its silhouette
        // from the painted pixels instead.
        if (covered && covered->contains(drawnExtent(self.children[1])))
            return covered;
        return std::nullopt;
    }

private:
    View decoration_;
    Alignment alignment_;
    bool behind_;
};

class MaskNode final : public WrapperNode {
public:
    MaskNode(View child, View mask, Alignment alignment)
        : WrapperNode(std::move(child)), mask_(std::move(mask)), alignment_(alignment) {}
    void place(Placed& self, Layout& layout) const override
    {
        const Proposal offered = Proposal::of(self.rect.size());
        layout.placeChild(self, child_, self.rect, 0, self.proposal);
        layout.placeChild(self, mask_, aligned(layout.size(mask_, offered), self.rect, alignment_), 1, offered);
    }
    void paint(QPainter& painter, const Placed& self) const override
    {
        // Both layers take the child's extent, since a mask can only remove from the child and
        // whatever it paints beyond that shows nothing.
        const QRectF bounds = self.children[0].extent();
        Layer content(painter, bounds), mask(painter, bounds);
        self.children[0].paint(content.painter());
        self.children[1].paint(mask.painter());
        // Only the mask's alpha counts, not its colours: content at 0.8 under a mask at 0.5 comes
        // out at 0.4. This has to happen before content reaches the painter.
        content.combine(mask, QPainter::CompositionMode_DestinationIn);
        content.composite();
    }
    std::optional<QPainterPath> outline(const Placed&) const override { return std::nullopt; }
    int drawings() const override { return 1; }
    bool compositesAsOne() const override { return true; }

private:
    View mask_;
    Alignment alignment_;
};

class ClipNode final : public WrapperNode {
public:
    ClipNode(View child, Shape shape) : WrapperNode(std::move(child)), shape_(std::move(shape)) {}
    void paint(QPainter& painter, const Placed& self) const override
    {
        if (shape_.isRectangle()) {
            painter.save();
            // Intersecting keeps a clip set further out in force; replacing it would let the child
            // paint outside that one.
            painter.setClipRect(self.rect, Qt::IntersectClip);
            self.paintChildren(painter);
            painter.restore();
            return;
        }
        Layer content(painter, self.rect);
        self.paintChildren(content.painter());
        // The cut is made on the finished layer, so all the child's drawings share one edge along
        // the shape.
        content.clipTo(shape_.path(self.rect));
        content.composite();
    }
    std::optional<QPainterPath> outline(const Placed&) const override { return std::nullopt; }
    // Matches the two branches of paint(): a rectangular clip lets the child's drawings through
    // one by one, without a layer.
    bool compositesAsOne() const override { return !shape_.isRectangle(); }
    bool paintsAsBefore(const Node& before, const Placed& self, const Placed& previous) const override
    {
        // The cast holds because ownChange() compares the nodes' types before it asks.
        const auto& other = static_cast<const ClipNode&>(before);
        return shape_.isRectangle() == other.shape_.isRectangle() && shape_.path(self.rect) == other.shape_.path(previous.rect);
    }
    // A change beyond the rectangle never shows: one from 90 to 130 under a clip that ends at 100
    // reaches 90 to 100. For other shapes this may take in corners that are cut away, which costs
    // some repainting but misses nothing.
    QRectF reach(const Placed& self, const QRectF& beneath) const override { return beneath & self.rect; }

private:
    Shape shape_;
};

class OpacityNode final : public WrapperNode {
public:
    OpacityNode(View child, double opacity) : WrapperNode(std::move(child)), opacity_(opacity) {}
    void paint(QPainter& painter, const Placed& self) const override
    {
        // Negated so that a NaN opacity paints nothing too.
        if (!(opacity_ > 0))
            return;
        if (opacity_ >= 1)
            return self.paintChildren(painter);
        // One drawing fades alone as it would in a group; overlapping ones need the group.
        if (drawingsIn(self) < 2) {
            painter.save();
            // Multiplying keeps a fade that is already set on the painter: 0.5 inside 0.5 paints
            // at 0.25.
            painter.setOpacity(painter.opacity() * opacity_);
            self.paintChildren(painter);
            painter.restore();
            return;
        }
        // Two opaque drawings faded to 0.5 one after the other would cover 0.75 where they overlap
        // and show the seam; faded as a group they cover 0.5 throughout.
        Layer group(painter, self.extent());
        self.paintChildren(group.painter());
        group.composite(opacity_);
    }
    std::optional<QPainterPath> outline(const Placed& self) const override
    {
        return opacity_ >= 1 ? WrapperNode::outline(self) : std::nullopt;
    }
    bool paintsAsBefore(const Node& before, const Placed&, const Placed&) const override
    {
        return opacity_ == static_cast<const OpacityNode&>(before).opacity_;
    }

private:
    double opacity_;
};

class BlendNode final : public WrapperNode {
public:
    BlendNode(View child, Blend mode) : WrapperNode(std::move(child)), mode_(mode) {}
    void paint(QPainter& painter, const Placed& self) const override
    {
        Layer group(painter, self.extent());
        self.paintChildren(group.painter());
        // The mode applies to the child as a whole, after its own drawings have been merged
        // normally. Any mode other than the two named falls back to plain painting.
        group.composite(1, mode_ == Blend::destinationOut ? QPainter::CompositionMode_DestinationOut
                           : mode_ == Blend::sourceIn     ? QPainter::CompositionMode_SourceIn
                                                          : QPainter::CompositionMode_SourceOver);
    }
    std::optional<QPainterPath> outline(const Placed&) const override { return std::nullopt; }
    int drawings() const override { return 2; }
    bool paintsAsBefore(const Node& before, const Placed&, const Placed&) const override
    {
        return mode_ == static_cast<const BlendNode&>(before).mode_;
    }

private:
    Blend mode_;
};

class ShadowNode final : public WrapperNode {
public:
    ShadowNode(View child, QColor color, double radius, QPointF offset)
        : WrapperNode(std::move(child)), color_(color), radius_(radius), offset_(offset) {}
    void paint(QPainter& painter, const Placed& self) const override
    {
        // A silhouette read off an outline is kept between paints; one read off content is not.
        if (PixelCache::canKeep(painter)) {
            // With an outline the shadow goes straight to the painter and the child is painted
            // over it, so no layer is needed.
            if (auto covered = self.children[0].node->outline(self.children[0])) {
                Shadows::drawOutline(painter, *covered, color_, radius_, offset_);
                return self.paintChildren(painter);
            }
        }
        // What lies outside the painted area still casts its shadow into it.
        const double reach = 2 * radius_;
        // A radius of 4 and an offset of (0, 2) give a reach of 8, so the layer grows by 8 at the
        // left and right and by 10 at the top and bottom, and the last argument is 10.
        Layer group(painter,
                    self.extent().adjusted(-reach - std::abs(offset_.x()), -reach - std::abs(offset_.y()),
                                           reach + std::abs(offset_.x()), reach + std::abs(offset_.y())),
                    reach + std::max(std::abs(offset_.x()), std::abs(offset_.y())));
        self.paintChildren(group.painter());
        // The silhouette goes down first, moved by the offset, so that the child covers its own
        // shadow.
        group.composite(group.silhouette(color_, radius_), offset_);
        group.composite();
    }
    std::optional<QPainterPath> outline(const Placed&) const override { return std::nullopt; }
    int drawings() const override { return 1; }
    bool paintsAsBefore(const Node& before, const Placed&, const Placed&) const override
    {
        const auto& other = static_cast<const ShadowNode&>(before);
        return color_ == other.color_ && radius_ == other.radius_ && offset_ == other.offset_;
    }
    // What is drawn, and its shadow, which blurs it by twice its radius and moves it.
    QRectF reach(const Placed&, const QRectF& beneath) const override
    {
        // Growing an empty area would invent damage: at a radius of 4 it would become 16 pixels
        // square.
        if (beneath.isEmpty())
            return beneath;
        const double spread = 2 * radius_;
        // The union matters when the offset outruns the blur. A change from 0 to 10 with a radius
        // of 4 and an offset of 20 casts its shadow from 12 to 38, so 0 to 38 is repainted.
        return beneath | beneath.adjusted(-spread, -spread, spread, spread).translated(offset_);
    }

private:
    QColor color_;
    double radius_;
    QPointF offset_;
};

} // namespace

View View::background(const View& behind, Alignment alignment) const
{
    return make<DecoratedNode>(*this, behind, alignment, true);
}
View View::overlay(const View& above, Alignment alignment) const
{
    return make<DecoratedNode>(*this, above, alignment, false);
}
View View::clip(const Shape& shape) const { return make<ClipNode>(*this, shape); }
View View::mask(const View& mask, Alignment alignment) const { return make<MaskNode>(*this, mask, alignment); }
View View::opacity(double value) const { return make<OpacityNode>(*this, value); }
View View::blend(Blend mode) const { return make<BlendNode>(*this, mode); }
// Modifiers nest in the order they are called, so a shadow put on a faded view finds no outline
// and is made from the faded pixels.
View View::shadow(const QColor& color, double radius, double dx, double dy) const
{
    return make<ShadowNode>(*this, color, radius, QPointF(dx, dy));
}

} // namespace ui
