#include "ui/View.h"

#include "ui/Fonts.h"
#include "ui/Layer.h"
#include "ui/Layout.h"
#include "ui/Node.h"
#include "ui/Symbols.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {
namespace {

constexpr double infinity = Proposal::infinity;

QPointF alignedOrigin(QSizeF inner, const QRectF& outer, Alignment alignment)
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

QRectF aligned(QSizeF inner, const QRectF& outer, Alignment alignment)
{
    return QRectF(alignedOrigin(inner, outer, alignment), inner);
}

std::optional<double> shrink(std::optional<double> value, double by)
{
    return value ? std::optional<double>(std::max(0.0, *value - by)) : std::nullopt;
}

// A flexible leaf: takes what it is offered, `ideal` when offered nothing.
QSizeF flexible(const Proposal& proposal, QSizeF ideal)
{
    return {proposal.width.value_or(ideal.width()), proposal.height.value_or(ideal.height())};
}

class EmptyNode final : public Node {
public:
    QSizeF size(const Proposal&, Layout&) const override { return {}; }
};

class StackNode final : public Node {
public:
    StackNode(bool horizontal, std::vector<View> children, double spacing, Alignment alignment)
        : horizontal_(horizontal), children_(std::move(children)), spacing_(spacing), alignment_(alignment) {}

    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        double mainTotal = children_.empty() ? 0 : spacing_ * (children_.size() - 1), crossMax = 0;
        for (const auto& [size, offered] : distribute(proposal, layout)) {
            mainTotal += main(size);
            crossMax = std::max(crossMax, cross(size));
        }
        return make(mainTotal, crossMax);
    }

    void place(Placed& self, Layout& layout) const override
    {
        const auto sizes = distribute(self.proposal, layout);
        double at = horizontal_ ? self.rect.x() : self.rect.y();
        for (size_t i = 0; i < children_.size(); ++i) {
            const QSizeF size = sizes[i].first;
            QRectF lane = horizontal_ ? QRectF(at, self.rect.y(), size.width(), self.rect.height())
                                      : QRectF(self.rect.x(), at, self.rect.width(), size.height());
            layout.placeChild(self, children_[i], aligned(size, lane, alignment_), int(i), sizes[i].second);
            at += main(size) + spacing_;
        }
    }

private:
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
                flexibility[i] = main(childSize(i, infinity, across, layout)) - main(childSize(i, 0, across, layout));
                ++views;
            }
        }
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
            const double room = isView ? remaining - reserved : remaining;
            const double share = std::isinf(room) ? room : std::max(0.0, room / double(isView ? views-- : left));
            sizes[i] = {childSize(i, share, across, layout), offer(share, across)};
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

// Nodes that wrap one child.
class WrapperNode : public Node {
public:
    explicit WrapperNode(View child) : child_(std::move(child)) {}
    QSizeF size(const Proposal& proposal, Layout& layout) const override { return layout.size(child_, proposal); }
    void place(Placed& self, Layout& layout) const override
    {
        layout.placeChild(self, child_, self.rect, 0, self.proposal);
    }

protected:
    View child_;
};

class FrameNode final : public WrapperNode {
public:
    FrameNode(View child, std::optional<double> width, std::optional<double> height, Alignment alignment)
        : WrapperNode(std::move(child)), width_(width), height_(height), alignment_(alignment) {}

    QSizeF size(const Proposal& proposal, Layout& layout) const override
    {
        const QSizeF inner = layout.size(child_, offered(proposal));
        return {width_.value_or(inner.width()), height_.value_or(inner.height())};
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
    void place(Placed& self, Layout& layout) const override
    {
        const Proposal offer = offered(self.proposal);
        layout.placeChild(self, child_, aligned(layout.size(child_, offer), self.rect, b_.alignment), 0, offer);
    }

private:
    static std::optional<double> offer(std::optional<double> proposed, std::optional<double> minimum,
                                       std::optional<double> ideal, std::optional<double> maximum)
    {
        if (!proposed)
            return ideal;
        double value = *proposed;
        if (minimum)
            value = std::max(value, *minimum);
        if (maximum)
            value = std::min(value, *maximum);
        return value;
    }
    static double result(std::optional<double> proposed, double inner, std::optional<double> minimum,
                         std::optional<double> ideal, std::optional<double> maximum)
    {
        if (!proposed && ideal)
            return std::max(minimum.value_or(*ideal), std::min(*ideal, maximum.value_or(*ideal)));
        const double offered = proposed.value_or(inner);
        double value = inner;
        if (minimum)
            value = std::max(*minimum, std::min(value, offered));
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
    void place(Placed& self, Layout& layout) const override
    {
        const Proposal offer = offered(self.proposal);
        layout.placeChild(self, child_, aligned(layout.size(child_, offer), self.rect, {}), 0, offer);
    }

private:
    Proposal offered(const Proposal& p) const
    {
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
        return {inner.width() + insets_.leading + insets_.trailing, inner.height() + insets_.top + insets_.bottom};
    }
    void place(Placed& self, Layout& layout) const override
    {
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

// A second view laid out over this one's frame, behind or in front of it.
class DecoratedNode final : public WrapperNode {
public:
    DecoratedNode(View child, View decoration, Alignment alignment, bool behind)
        : WrapperNode(std::move(child)), decoration_(std::move(decoration)), alignment_(alignment), behind_(behind) {}
    void place(Placed& self, Layout& layout) const override
    {
        const Proposal offered = Proposal::of(self.rect.size());
        const QRectF decorationRect = aligned(layout.size(decoration_, offered), self.rect, alignment_);
        if (behind_)
            layout.placeChild(self, decoration_, decorationRect, 1, offered);
        layout.placeChild(self, child_, self.rect, 0, self.proposal);
        if (!behind_)
            layout.placeChild(self, decoration_, decorationRect, 1, offered);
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
        const QRectF bounds = self.children[0].extent();
        Layer content(painter, bounds), mask(painter, bounds);
        self.children[0].paint(content.painter());
        self.children[1].paint(mask.painter());
        content.combine(mask, QPainter::CompositionMode_DestinationIn);
        content.composite();
    }

private:
    View mask_;
    Alignment alignment_;
};

class ClipNode final : public WrapperNode {
public:
    ClipNode(View child, Shape shape) : WrapperNode(std::move(child)), shape_(std::move(shape)) {}
    void paint(QPainter& painter, const Placed& self) const override
    {
        const QRectF bounds = self.rect;
        Layer content(painter, bounds), mask(painter, bounds);
        self.paintChildren(content.painter());
        mask.painter().fillPath(shape_.path(self.rect), Qt::black);
        content.combine(mask, QPainter::CompositionMode_DestinationIn);
        content.composite();
    }

private:
    Shape shape_;
};

class OpacityNode final : public WrapperNode {
public:
    OpacityNode(View child, double opacity) : WrapperNode(std::move(child)), opacity_(opacity) {}
    void paint(QPainter& painter, const Placed& self) const override
    {
        if (!(opacity_ > 0))
            return;
        if (opacity_ >= 1)
            return self.paintChildren(painter);
        Layer group(painter, self.extent());
        self.paintChildren(group.painter());
        group.composite(opacity_);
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
        group.composite(1, mode_ == Blend::destinationOut ? QPainter::CompositionMode_DestinationOut
                           : mode_ == Blend::sourceIn     ? QPainter::CompositionMode_SourceIn
                                                          : QPainter::CompositionMode_SourceOver);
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
        const double reach = 2 * radius_;
        Layer group(painter, self.extent().adjusted(-reach - std::abs(offset_.x()), -reach - std::abs(offset_.y()),
                                                    reach + std::abs(offset_.x()), reach + std::abs(offset_.y())));
        self.paintChildren(group.painter());
        group.composite(group.silhouette(color_, radius_), offset_);
        group.composite();
    }

private:
    QColor color_;
    double radius_;
    QPointF offset_;
};

class HelpNode final : public WrapperNode {
public:
    HelpNode(View child, QString text) : WrapperNode(std::move(child)), text_(std::move(text)) {}
    const QString* tooltip() const override { return &text_; }

private:
    QString text_;
};

class IdNode final : public WrapperNode {
public:
    IdNode(View child, QString id) : WrapperNode(std::move(child)), id_(std::move(id)) {}
    std::optional<QString> identity() const override { return id_; }

private:
    QString id_;
};

class TextNode final : public Node {
public:
    TextNode(QString content, TextStyle style) : content_(std::move(content)), style_(std::move(style)) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        return Fonts::layout(content_, style_, proposal.width).size;
    }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const TextLines laid = Fonts::layout(content_, style_, self.proposal.width);
        painter.save();
        painter.setPen(style_.color);
        for (const auto& line : laid.lines)
            Fonts::draw(painter, line.text, laid.font, self.rect.topLeft() + QPointF(line.x, line.top));
        painter.restore();
    }

private:
    QString content_;
    TextStyle style_;
};

class ShapeNode final : public Node {
public:
    ShapeNode(Shape outline, ShapeStyle style) : outline_(std::move(outline)), style_(std::move(style)) {}
    QSizeF size(const Proposal& proposal, Layout&) const override { return flexible(proposal, QSizeF(10, 10)); }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const QRectF& rect = self.rect;
        if (style_.fill)
            painter.fillPath(trim(outline_.path(rect)), style_.fill->brush(rect));
        if (!style_.stroke || style_.strokeStyle.width <= 0)
            return;
        const StrokeStyle& s = style_.strokeStyle;
        const double inset = style_.inner ? s.width / 2 : 0;
        QPen pen(style_.stroke->brush(rect), s.width, Qt::SolidLine, s.cap, s.join);
        pen.setMiterLimit(s.miterLimit);
        if (!s.dashes.empty()) {
            QList<qreal> pattern;
            for (double dash : s.dashes)
                pattern << dash / s.width;
            pen.setDashPattern(pattern);
        }
        painter.strokePath(trim(outline_.path(rect.adjusted(inset, inset, -inset, -inset))), pen);
    }

private:
    QPainterPath trim(const QPainterPath& path) const
    {
        if (style_.trimFrom <= 0 && style_.trimTo >= 1)
            return path;
        return PathBuilder::trimmed(path, style_.trimFrom, style_.trimTo);
    }
    Shape outline_;
    ShapeStyle style_;
};

class ImageNode final : public Node {
public:
    ImageNode(Image picture, bool resizable) : picture_(std::move(picture)), resizable_(resizable) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        return resizable_ ? flexible(proposal, picture_.size()) : picture_.size();
    }
    void paint(QPainter& painter, const Placed& self) const override { picture_.draw(painter, self.rect); }

private:
    Image picture_;
    bool resizable_;
};

class SymbolNode final : public Node {
public:
    SymbolNode(QString name, double pointSize, QColor color, bool resizable)
        : name_(std::move(name)), pointSize_(pointSize), color_(color), resizable_(resizable) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        const QSizeF natural = Symbols::size(name_, pointSize_);
        return resizable_ && Symbols::has(name_) ? flexible(proposal, natural) : natural;
    }
    void paint(QPainter& painter, const Placed& self) const override
    {
        Symbols::draw(painter, name_, self.rect, color_);
    }

private:
    QString name_;
    double pointSize_;
    QColor color_;
    bool resizable_;
};

class CanvasNode final : public Node {
public:
    explicit CanvasNode(std::function<void(QPainter&, QSizeF)> draw) : draw_(std::move(draw)) {}
    QSizeF size(const Proposal& proposal, Layout&) const override { return flexible(proposal, QSizeF(10, 10)); }
    void paint(QPainter& painter, const Placed& self) const override
    {
        if (self.rect.isEmpty() || !draw_)
            return;
        Layer layer(painter, self.rect);
        layer.painter().translate(self.rect.topLeft());
        draw_(layer.painter(), self.rect.size());
        layer.composite();
    }

private:
    std::function<void(QPainter&, QSizeF)> draw_;
};

class ButtonNode final : public Node {
public:
    ButtonNode(View label, View pressed, ButtonTarget target)
        : label_(std::move(label)), pressed_(std::move(pressed)), target_(std::move(target)) {}
    QSizeF size(const Proposal& proposal, Layout& layout) const override { return layout.size(label_, proposal); }
    void place(Placed& self, Layout& layout) const override
    {
        const View& shown = layout.isPressed(self.identity) ? pressed_ : label_;
        layout.placeChild(self, shown, aligned(layout.size(shown, self.proposal), self.rect, {}), 0, self.proposal);
    }
    const ButtonTarget* button() const override { return &target_; }

private:
    View label_, pressed_;
    ButtonTarget target_;
};

template <class T, class... Args>
View make(Args&&... args)
{
    return View(std::make_shared<const T>(std::forward<Args>(args)...));
}

} // namespace

void Node::place(Placed&, Layout&) const {}

void Node::paint(QPainter& painter, const Placed& self) const { self.paintChildren(painter); }

View::View() : node_(std::make_shared<const EmptyNode>()) {}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const
{
    return make<FrameNode>(*this, width, height, alignment);
}
View View::frame(const FrameBounds& bounds) const { return make<FlexFrameNode>(*this, bounds); }
View View::fixedSize(bool horizontal, bool vertical) const { return make<FixedSizeNode>(*this, horizontal, vertical); }
View View::padding(const Insets& insets) const { return make<PaddingNode>(*this, insets); }
View View::offset(double dx, double dy) const { return make<OffsetNode>(*this, QPointF(dx, dy)); }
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
View View::shadow(const QColor& color, double radius, double dx, double dy) const
{
    return make<ShadowNode>(*this, color, radius, QPointF(dx, dy));
}
View View::help(const QString& tooltip) const { return make<HelpNode>(*this, tooltip); }
View View::id(const QString& identity) const { return make<IdNode>(*this, identity); }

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
View text(const QString& content, const TextStyle& style) { return make<TextNode>(content, style); }
View shape(const Shape& outline, const ShapeStyle& style) { return make<ShapeNode>(outline, style); }
View fill(const Paint& paint) { return shape(Shape::rectangle(), ShapeStyle{.fill = paint}); }
View image(const Image& picture, bool resizable) { return make<ImageNode>(picture, resizable); }
View symbol(const QString& name, double pointSize, const QColor& color, bool resizable)
{
    return make<SymbolNode>(name, pointSize, color, resizable);
}
View canvas(std::function<void(QPainter&, QSizeF)> draw) { return make<CanvasNode>(std::move(draw)); }
View button(const View& label, std::function<void()> action, const Shape& hitShape, bool enabled,
            std::optional<View> pressed)
{
    return make<ButtonNode>(label, pressed.value_or(label), ButtonTarget{hitShape, std::move(action), enabled});
}

} // namespace ui
