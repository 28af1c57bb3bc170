#include "ui/ViewSupport.h"

#include "ui/Fonts.h"
#include "ui/Layer.h"
#include "ui/Symbols.h"

namespace ui {
namespace {

using namespace detail;

class TextNode final : public Node {
public:
    TextNode(QString content, TextStyle style) : content_(std::move(content)), style_(std::move(style)) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        return Fonts::laidOut(content_, style_, proposal.width)->size;
    }
    bool sizeIgnoresHeight() const override { return true; }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout&) const override
    {
        const auto laid = Fonts::laidOut(content_, style_, proposal.width);
        return laid->lines.front().top + Fonts::ascent(laid->font);
    }
    QString spokenText() const override { return content_; }
    int drawings() const override { return 1; }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const auto laid = Fonts::laidOut(content_, style_, self.proposal.width);
        painter.save();
        painter.setPen(style_.color);
        for (const auto& line : laid->lines)
            Fonts::draw(painter, line, laid->font, self.rect.topLeft() + QPointF(line.x, line.top));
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

    int drawings() const override { return int(style_.fill.has_value()) + int(style_.stroke.has_value()); }
    std::optional<QPainterPath> outline(const Placed& self) const override
    {
        const bool trimmed = style_.trimFrom > 0 || style_.trimTo < 1;
        if (!style_.fill || !style_.fill->isOpaque() || trimmed || (style_.stroke && !style_.inner))
            return std::nullopt;
        return outline_.path(self.rect);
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
    ImageNode(Image picture, bool resizable, ContentMode mode = ContentMode::stretch, double inset = 0)
        : picture_(std::move(picture)), resizable_(resizable), mode_(mode), inset_(inset) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        return resizable_ ? flexible(proposal, picture_.size()) : picture_.size();
    }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const QSizeF natural = picture_.size();
        if (mode_ == ContentMode::stretch || natural.isEmpty())
            return picture_.draw(painter, self.rect);
        const QRectF area = self.rect.adjusted(inset_, inset_, -inset_, -inset_);
        const double scale = mode_ == ContentMode::fit
                                 ? std::min(area.width() / natural.width(), area.height() / natural.height())
                                 : std::max(area.width() / natural.width(), area.height() / natural.height());
        const QRectF drawn = aligned(natural * std::max(scale, 0.0), area, {});
        if (mode_ == ContentMode::fit)
            return picture_.draw(painter, drawn);
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        picture_.draw(painter, drawn);
        painter.restore();
    }
    int drawings() const override { return 1; }

private:
    Image picture_;
    bool resizable_;
    ContentMode mode_;
    double inset_;
};

// Runs of different styles on one line, standing on one baseline.
class RunsNode final : public Node {
public:
    explicit RunsNode(std::vector<TextRun> runs) : runs_(std::move(runs)) {}
    QSizeF size(const Proposal&, Layout&) const override
    {
        double width = 0, ascent = 0, descent = 0;
        for (const TextRun& run : runs_) {
            width += Fonts::width(run.text, run.style.font);
            ascent = std::max(ascent, Fonts::ascent(run.style.font));
            descent = std::max(descent, Fonts::lineHeight(run.style.font) - Fonts::ascent(run.style.font));
        }
        return {width, ascent + descent};
    }
    bool sizeIgnoresHeight() const override { return true; }
    std::optional<double> firstBaseline(const Proposal&, Layout&) const override { return baseline(); }
    QString spokenText() const override
    {
        QString spoken;
        for (const TextRun& run : runs_)
            spoken += run.text;
        return spoken;
    }
    int drawings() const override { return 1; }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const double base = baseline();
        double x = self.rect.x();
        painter.save();
        for (const TextRun& run : runs_) {
            const auto laid = Fonts::laidOut(run.text, TextStyle{.font = run.style.font}, std::nullopt);
            painter.setPen(run.style.color);
            const double top = self.rect.y() + base - Fonts::ascent(run.style.font);
            for (const auto& line : laid->lines)
                Fonts::draw(painter, line, laid->font, QPointF(x + line.x, top));
            x += laid->size.width();
        }
        painter.restore();
    }

private:
    double baseline() const
    {
        double ascent = 0;
        for (const TextRun& run : runs_)
            ascent = std::max(ascent, Fonts::ascent(run.style.font));
        return ascent;
    }
    std::vector<TextRun> runs_;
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
    int drawings() const override { return 1; }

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
    int drawings() const override { return 2; }

private:
    std::function<void(QPainter&, QSizeF)> draw_;
};

} // namespace

View text(const QString& content, const TextStyle& style) { return make<TextNode>(content, style); }
View shape(const Shape& outline, const ShapeStyle& style) { return make<ShapeNode>(outline, style); }
View fill(const Paint& paint) { return shape(Shape::rectangle(), ShapeStyle{.fill = paint}); }
View image(const Image& picture, bool resizable) { return make<ImageNode>(picture, resizable); }
View image(const Image& picture, ContentMode mode, double inset)
{
    return make<ImageNode>(picture, true, mode, inset);
}
View text(std::vector<TextRun> runs) { return make<RunsNode>(std::move(runs)); }
View symbol(const QString& name, double pointSize, const QColor& color, bool resizable)
{
    return make<SymbolNode>(name, pointSize, color, resizable);
}
View canvas(std::function<void(QPainter&, QSizeF)> draw) { return make<CanvasNode>(std::move(draw)); }

} // namespace ui
