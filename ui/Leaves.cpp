/*
 * Draws the views that have no children: text in one style or several, shapes, images, symbols and
 * free drawings, each made into a view by a function at the end. Sizes are settled first; painting
 * then works from the rectangle and proposal recorded in `Placed`. Text nodes derive their lines
 * again from that recorded width instead of storing them, so both passes have to see the same
 * width. Text and untrimmed shapes paint through the pixel cache under a key written from what
 * decides their pixels, while other methods tell a host which areas need painting again.
 */
#include "ui/ViewSupport.h"

#include "ui/Fonts.h"
#include "ui/Layer.h"
#include "ui/PixelCache.h"
#include "ui/Symbols.h"

#include <QDataStream>
#include <QIODevice>
#include <array>
#include <cmath>

namespace ui {
namespace {

using namespace detail;

// Kept pixels are already coloured, so the colour belongs in the key: one word in red and in blue
// takes two entries.
void describe(QDataStream& out, const Font& font, const QColor& color)
{
    out << font.size << int(font.weight) << font.tracking << color.rgba();
}

// Glyphs may reach past the line box (accents, descenders).
QRectF inkOfText(const QRectF& rect, const Font& largest)
{
    // A 20-point font widens the rectangle by 10 points on each side. With mixed sizes the largest
    // font has to be given, or its glyphs could be cut off at the edge of the kept picture.
    const double margin = largest.size / 2;
    return rect.adjusted(-margin, -margin, margin, margin);
}

// Text goes through the pixel cache: Qt keeps no glyphs of large text and fills their outlines
// on every paint.
void drawText(QPainter& painter, const QRectF& rect, const Font& largest, const QByteArray& key,
              const PixelCache::Render& draw)
{
    // Without the cache the callback paints straight onto the target, so it must draw in the
    // target's coordinates. Saving and restoring keeps the pen it sets from leaking into later
    // painting.
    if (!PixelCache::canKeep(painter)) {
        painter.save();
        draw(painter);
        painter.restore();
        return;
    }
    PixelCache::draw(painter, inkOfText(rect, largest), key, draw);
}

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
        // Needs a layout with at least one line. The ascent comes from the layout's font rather
        // than the style's, so that the baseline agrees with the glyphs `paint` draws.
        return laid->lines.front().top + Fonts::ascent(laid->font);
    }
    QString spokenText() const override { return content_; }
    int drawings() const override { return 1; }
    bool paintsAsBefore(const Node& before, const Placed& self, const Placed& previous) const override
    {
        const auto& other = static_cast<const TextNode&>(before);
        // The proposed width is compared because the lines follow from it. Where the text stands
        // is not compared. The cast relies on the caller passing a node of the same kind.
        return content_ == other.content_ && style_ == other.style_ && self.proposal.width == previous.proposal.width;
    }
    QRectF reach(const Placed& self, const QRectF&) const override { return inkOfText(self.rect, style_.font); }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const auto laid = Fonts::laidOut(content_, style_, self.proposal.width);
        // The key is made of the lines as laid out, with positions relative to the text's own box.
        // The box's place on the target is left out, so equal text elsewhere writes the same key.
        QByteArray key;
        {
            QDataStream out(&key, QIODevice::WriteOnly);
            describe(out, laid->font, style_.color);
            for (const auto& line : laid->lines)
                out << line.text << line.x << line.top;
        }
        drawText(painter, self.rect, laid->font, key, [&](QPainter& on) {
            on.setPen(style_.color);
            for (const auto& line : laid->lines)
                Fonts::draw(on, line, laid->font, self.rect.topLeft() + QPointF(line.x, line.top));
        });
    }

private:
    QString content_;
    TextStyle style_;
};

// Fills and strokes one outline. Painting, ink and comparison all go through `drawingIn`, so they
// agree on the paths and brushes used for a rectangle.
class ShapeNode final : public Node {
public:
    ShapeNode(Shape outline, ShapeStyle style) : outline_(std::move(outline)), style_(std::move(style)) {}
    QSizeF size(const Proposal& proposal, Layout&) const override { return flexible(proposal, QSizeF(10, 10)); }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const Drawing& drawing = drawingIn(self.rect);
        // A rectangle filled with one opaque colour is as fast to fill as to copy.
        if (outline_.isRectangle() && !drawing.pen && drawing.fill && drawing.fill->second.style() == Qt::SolidPattern
            && drawing.fill->second.color().alpha() == 255)
            return painter.fillRect(self.rect, drawing.fill->second);
        // A trimmed stroke is drawn anew at each step of its animation: its pixels would be kept
        // for a drawing never asked for again.
        const bool trimmed = style_.trimFrom > 0 || style_.trimTo < 1;
        if (!PixelCache::canKeep(painter) || trimmed)
            return drawing.paint(painter);
        const QRectF area = drawing.reach();
        // Describes the shape as if its ink began at the origin, so equal shapes in different
        // places share a key. A plain 20×10 rectangle at (30, 40) has ink from (29, 39), one point
        // out, and is moved to (1, 1). This second lookup may replace what `drawing` refers to,
        // which is why `area` was taken before it and `moved` is a copy.
        const Drawing moved = drawingIn(self.rect.translated(-area.topLeft()));
        QByteArray key;
        {
            QDataStream out(&key, QIODevice::WriteOnly);
            moved.describe(out);
        }
        PixelCache::draw(painter, area, key, [&](QPainter& canvas) {
            // Brings the moved drawing back to its place in the target's coordinates: (1, 1) plus
            // (29, 39) is (30, 40) again.
            canvas.translate(area.topLeft());
            moved.paint(canvas);
        });
    }

    // Counts what the style holds, not what ends up visible: a stroke of zero width still counts
    // as one.
    int drawings() const override { return int(style_.fill.has_value()) + int(style_.stroke.has_value()); }
    bool paintsAsBefore(const Node& before, const Placed& self, const Placed& previous) const override
    {
        return drawingIn(self.rect) == static_cast<const ShapeNode&>(before).drawingIn(previous.rect);
    }
    // A stroke alone whose ends moved along the same path draws anew only between its old and new
    // ends.
    std::optional<QRectF> changedArea(const Node& before, const Placed& self, const Placed& previous) const override
    {
        const auto& other = static_cast<const ShapeNode&>(before);
        const Drawing& now = drawingIn(self.rect);
        const Drawing& then = other.drawingIn(previous.rect);
        // Only a plain stroke changes locally when an end moves. A trimmed fill closes over a
        // different area, and dashes are counted from the start of the path, so moving that start
        // shifts them all. Equal whole paths and pens make sure that nothing but the ends differs.
        if (now.fill || then.fill || !now.pen || now.pen != then.pen || !now.pen->dashPattern().isEmpty()
            || now.wholeStroke != then.wholeStroke)
            return std::nullopt;
        QRectF area;
        if (style_.trimFrom != other.style_.trimFrom)
            area |= strokeBetween(now.wholeStroke, *now.pen, style_.trimFrom, other.style_.trimFrom);
        if (style_.trimTo != other.style_.trimTo)
            area |= strokeBetween(now.wholeStroke, *now.pen, style_.trimTo, other.style_.trimTo);
        // No area means that neither end moved or that the path has no length. The answer is then
        // "cannot tell" rather than an empty area, which would claim that nothing changed.
        return area.isNull() ? std::nullopt : std::optional(area);
    }
    QRectF reach(const Placed& self, const QRectF&) const override { return drawingIn(self.rect).reach(); }
    std::optional<QPainterPath> outline(const Placed& self) const override
    {
        const bool trimmed = style_.trimFrom > 0 || style_.trimTo < 1;
        // The outline must match the covered area exactly. A see-through fill does not cover it,
        // trimming removes part of it, and a 4-point stroke centred on the edge would reach 2
        // points beyond. An inner stroke stays inside and does no harm.
        if (!style_.fill || !style_.fill->isOpaque() || trimmed || (style_.stroke && !style_.inner))
            return std::nullopt;
        return outline_.path(self.rect);
    }

private:
    // What the shape paints in one rectangle.
    struct Drawing {
        std::optional<std::pair<QPainterPath, QBrush>> fill;
        QPainterPath strokePath;
        QPainterPath wholeStroke; // before trimming
        std::optional<QPen> pen;

        void paint(QPainter& painter) const
        {
            if (fill)
                painter.fillPath(fill->first, fill->second);
            if (pen)
                painter.strokePath(strokePath, *pen);
        }
        // Everything it can touch, antialiased edges and joins included.
        QRectF reach() const
        {
            // The rectangle around the control points contains the whole curve and is cheaper to
            // get than exact bounds, at the price of sometimes being larger.
            QRectF area = fill ? fill->first.controlPointRect() : QRectF();
            if (pen) {
                // Half the pen's width is scaled by how far a corner can stick out. A 4-point pen
                // with a miter limit of 10 gives 2 × 10 = 20 points; with round joins it gives
                // about 2.83, enough for the corners of a square cap, which lie √2 half-widths
                // from the path's end.
                const double joins = pen->joinStyle() == Qt::MiterJoin ? std::max(pen->miterLimit(), M_SQRT2) : M_SQRT2;
                const double out = pen->widthF() / 2 * joins;
                area |= strokePath.controlPointRect().adjusted(-out, -out, out, out);
            }
            return area.adjusted(-1, -1, 1, 1);
        }
        // `wholeStroke` is left out here and in the key because it puts no pixels down itself; it
        // serves only `changedArea`.
        bool operator==(const Drawing& other) const
        {
            return fill == other.fill && strokePath == other.strokePath && pen == other.pen;
        }
        void describe(QDataStream& out) const
        {
            // The flag ahead of each part keeps the key unambiguous: a fill alone and a stroke
            // alone cannot be written as the same bytes.
            out << fill.has_value();
            if (fill)
                out << fill->first << fill->second;
            out << pen.has_value();
            if (pen)
                out << strokePath << *pen;
        }
    };

    // Paths are built once for each of the last two rectangles asked for: where the shape
    // stands, and where its kept pixels are drawn from.
    const Drawing& drawingIn(const QRectF& rect) const
    {
        // A hit does not reorder the slots, so the drawing built longest ago is the one that goes.
        // After A and then B the slots hold B, A; asking for A changes nothing, and C leaves C, B.
        // A returned reference holds its drawing only until a call with a rectangle not kept here.
        // As this const method writes to the node, two threads must not use one node at once.
        for (const auto& last : lastDrawings_)
            if (last && last->first == rect)
                return last->second;
        lastDrawings_[1] = std::move(lastDrawings_[0]);
        lastDrawings_[0] = std::pair(rect, makeDrawing(rect));
        return lastDrawings_[0]->second;
    }
    Drawing makeDrawing(const QRectF& rect) const
    {
        Drawing drawing;
        if (style_.fill)
            drawing.fill = std::pair(trim(outline_.path(rect)), style_.fill->brush(rect));
        // Qt draws a pen of width 0 as a line one pixel wide, and the dashes below are divided by
        // the width, so such a stroke is dropped before either can matter.
        if (!style_.stroke || style_.strokeStyle.width <= 0)
            return drawing;
        const StrokeStyle& s = style_.strokeStyle;
        // Qt centres a stroke on its path. For an inner stroke of 4 points in a 100×50 rectangle
        // the path is taken 2 points in, at 96×46, so that the stroke's outer edge falls on the
        // rectangle.
        const double inset = style_.inner ? s.width / 2 : 0;
        QPen pen(style_.stroke->brush(rect), s.width, Qt::SolidLine, s.cap, s.join);
        pen.setMiterLimit(s.miterLimit);
        if (!s.dashes.empty()) {
            QList<qreal> pattern;
            // Qt measures dashes in pen widths, so a 6-point dash of a 2-point pen is written as
            // 3.
            for (double dash : s.dashes)
                pattern << dash / s.width;
            pen.setDashPattern(pattern);
        }
        drawing.wholeStroke = outline_.path(rect.adjusted(inset, inset, -inset, -inset));
        drawing.strokePath = trim(drawing.wholeStroke);
        drawing.pen = pen;
        return drawing;
    }
    QPainterPath trim(const QPainterPath& path) const
    {
        if (style_.trimFrom <= 0 && style_.trimTo >= 1)
            return path;
        return PathBuilder::trimmed(path, style_.trimFrom, style_.trimTo);
    }
    // The ink of a stroke along `path` between two shares of its length, taken a pen's width
    // further at each end so that a join or a cap there counts.
    static QRectF strokeBetween(const QPainterPath& path, const QPen& pen, double one, double other)
    {
        // The ends are shares of the length, so the margin has to become one too. On a path 200
        // points long with a 4-point pen it is 0.02, and an end moving from 0.25 to 0.5 yields the
        // stretch from 0.23 to 0.52. A path without length would divide by zero and returns no
        // area.
        const double length = PathBuilder::length(path);
        if (!(length > 0))
            return {};
        const double margin = pen.widthF() / length;
        const QPainterPath stretch = PathBuilder::trimmed(path, std::min(one, other) - margin, std::max(one, other) + margin);
        return QPainterPathStroker(pen).createStroke(stretch).controlPointRect();
    }

    Shape outline_;
    ShapeStyle style_;
    mutable std::array<std::optional<std::pair<QRectF, Drawing>>, 2> lastDrawings_;
};

class ImageNode final : public Node {
public:
    ImageNode(Image picture, bool resizable, ContentMode mode = ContentMode::stretch, double inset = 0)
        : picture_(std::move(picture)), resizable_(resizable), mode_(mode), inset_(inset) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        // A picture that is not resizable keeps its natural size whatever is offered.
        return resizable_ ? flexible(proposal, picture_.size()) : picture_.size();
    }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const QSizeF natural = picture_.size();
        // Stretching fills the rectangle and ignores the inset. An empty picture leaves here as
        // well, since the scale below divides by its width and height.
        if (mode_ == ContentMode::stretch || natural.isEmpty())
            return picture_.draw(painter, self.rect);
        const QRectF area = self.rect.adjusted(inset_, inset_, -inset_, -inset_);
        // Fitting takes the smaller ratio, the other mode the larger. A 200×100 picture in a
        // 100×100 area is drawn at 100×50 when fitted, and otherwise at 200×100 with its overhang
        // clipped.
        const double scale = mode_ == ContentMode::fit
                                 ? std::min(area.width() / natural.width(), area.height() / natural.height())
                                 : std::max(area.width() / natural.width(), area.height() / natural.height());
        // An inset of more than half the rectangle turns the area negative: 10 points wide with an
        // inset of 8 leaves −6. Holding the scale at zero then gives an empty picture instead of a
        // negative size.
        const QRectF drawn = aligned(natural * std::max(scale, 0.0), area, {});
        if (mode_ == ContentMode::fit)
            return picture_.draw(painter, drawn);
        painter.save();
        // Intersecting keeps a clip already set on the painter; replacing it would let the picture
        // show outside an enclosing clip.
        painter.setClipRect(area, Qt::IntersectClip);
        picture_.draw(painter, drawn);
        painter.restore();
    }
    int drawings() const override { return 1; }
    bool paintsAsBefore(const Node& before, const Placed&, const Placed&) const override
    {
        const auto& other = static_cast<const ImageNode&>(before);
        return picture_ == other.picture_ && resizable_ == other.resizable_ && mode_ == other.mode_ && inset_ == other.inset_;
    }
    QRectF reach(const Placed& self, const QRectF&) const override { return self.rect; }

private:
    Image picture_;
    bool resizable_;
    ContentMode mode_;
    double inset_;
};

// Runs of different styles on one line, standing on one baseline. Offered less width than they
// take, they shrink together, down to the smallest minimum scale any run asks for, then the text
// is cut with "…".
class RunsNode final : public Node {
public:
    explicit RunsNode(std::vector<TextRun> runs) : runs_(std::move(runs))
    {
        for (const TextRun& run : runs_)
            minimumScale_ = std::min(minimumScale_, run.style.minimumScale);
    }
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        const std::vector<TextRun> runs = fitted(proposal.width);
        // Ascent and descent are maximised separately because the runs share a baseline. A run
        // with 15 above and 5 below beside one with 12 above and 8 below needs 15 + 8 = 23 points,
        // more than the 20 of either alone.
        double ascent = 0, descent = 0;
        for (const TextRun& run : runs) {
            ascent = std::max(ascent, Fonts::ascent(run.style.font));
            descent = std::max(descent, Fonts::lineHeight(run.style.font) - Fonts::ascent(run.style.font));
        }
        return {widthOf(runs), ascent + descent};
    }
    bool sizeIgnoresHeight() const override { return true; }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout&) const override
    {
        return baseline(fitted(proposal.width));
    }
    QString spokenText() const override
    {
        QString spoken;
        for (const TextRun& run : runs_)
            spoken += run.text;
        return spoken;
    }
    int drawings() const override { return 1; }
    bool paintsAsBefore(const Node& before, const Placed& self, const Placed& previous) const override
    {
        return runs_ == static_cast<const RunsNode&>(before).runs_ && self.proposal.width == previous.proposal.width;
    }
    // Uses the runs at full size, whose margin also covers them when shrunk, so no fitting is
    // needed here.
    QRectF reach(const Placed& self, const QRectF&) const override { return inkOfText(self.rect, largest(runs_)); }
    void paint(QPainter& painter, const Placed& self) const override
    {
        const std::vector<TextRun> runs = fitted(self.proposal.width);
        QByteArray key;
        {
            QDataStream out(&key, QIODevice::WriteOnly);
            // Positions are not written, as they follow from the order, texts and fonts of the
            // fitted runs. A cut run enters with its shortened text.
            for (const TextRun& run : runs) {
                describe(out, run.style.font, run.style.color);
                out << run.text;
            }
        }
        drawText(painter, self.rect, largest(runs), key, [&](QPainter& on) {
            const double base = baseline(runs);
            double x = self.rect.x();
            for (const TextRun& run : runs) {
                // The runs are fitted by now, so each is laid out without a width and with nothing
                // but its font. Passing the width again could shrink or cut a run a second time.
                const auto laid = Fonts::laidOut(run.text, TextStyle{.font = run.style.font}, std::nullopt);
                on.setPen(run.style.color);
                // Lowers smaller runs onto the shared baseline: with a baseline at 15, a run whose
                // ascent is 12 starts 3 points below the top.
                const double top = self.rect.y() + base - Fonts::ascent(run.style.font);
                for (const auto& line : laid->lines)
                    Fonts::draw(on, line, laid->font, QPointF(x + line.x, top));
                x += laid->size.width();
            }
        });
    }

private:
    static double widthOf(const std::vector<TextRun>& runs)
    {
        double width = 0;
        for (const TextRun& run : runs)
            width += Fonts::width(run.text, run.style.font);
        return width;
    }
    static Font largest(const std::vector<TextRun>& runs)
    {
        // Starting from size 0 lets the first real font win; with no runs the result stays at 0
        // and so does the ink margin.
        Font found{.size = 0};
        for (const TextRun& run : runs)
            if (run.style.font.size > found.size)
                found = run.style.font;
        return found;
    }
    static double baseline(const std::vector<TextRun>& runs)
    {
        double ascent = 0;
        for (const TextRun& run : runs)
            ascent = std::max(ascent, Fonts::ascent(run.style.font));
        return ascent;
    }
    std::vector<TextRun> scaled(double scale) const
    {
        // Always starts from the original runs, so scales tried one after another do not multiply.
        std::vector<TextRun> runs = runs_;
        for (TextRun& run : runs)
            run.style.font = run.style.font.scaled(scale);
        return runs;
    }
    // The runs as they stand in `width`: whole, shrunk as one, or shrunk as far as allowed and cut.
    std::vector<TextRun> fitted(std::optional<double> width) const
    {
        // A hundredth of a point over is rounding, not a text that does not fit.
        constexpr double slack = 0.01;
        std::vector<TextRun> runs = runs_;
        double used = widthOf(runs);
        if (!width || used <= *width + slack)
            return runs;
        const double scale = Fonts::fittingScale(used, *width, minimumScale_, slack,
                                                 [this](double at) { return widthOf(scaled(at)); });
        if (scale != 1) {
            runs = scaled(scale);
            used = widthOf(runs);
        }
        if (used <= *width + slack)
            return runs;
        // Spends the width from left to right. With 100 points for runs of 60, 50 and 30, the
        // first leaves 40, the second is cut to 40 and the third is dropped. What is left can be
        // negative only when the offered width was, hence the floor at zero.
        double left = *width;
        for (size_t i = 0; i < runs.size(); ++i) {
            const double runWidth = Fonts::width(runs[i].text, runs[i].style.font);
            if (runWidth > left) {
                runs[i].text = Fonts::truncated(runs[i].text, runs[i].style.font, std::max(left, 0.0));
                runs.resize(i + 1);
                break;
            }
            left -= runWidth;
        }
        return runs;
    }

    std::vector<TextRun> runs_;
    // At 1 the runs may not shrink and go straight to being cut; the constructor only ever lowers
    // it.
    double minimumScale_ = 1;
};

class SymbolNode final : public Node {
public:
    SymbolNode(QString name, double pointSize, QColor color, bool resizable)
        : name_(std::move(name)), pointSize_(pointSize), color_(color), resizable_(resizable) {}
    QSizeF size(const Proposal& proposal, Layout&) const override
    {
        const QSizeF natural = Symbols::size(name_, pointSize_);
        // A name without a symbol keeps the natural size even when resizable, so it does not
        // stretch over the room offered.
        return resizable_ && Symbols::has(name_) ? flexible(proposal, natural) : natural;
    }
    void paint(QPainter& painter, const Placed& self) const override
    {
        Symbols::draw(painter, name_, self.rect, color_);
    }
    int drawings() const override { return 1; }
    bool paintsAsBefore(const Node& before, const Placed&, const Placed&) const override
    {
        const auto& other = static_cast<const SymbolNode&>(before);
        return name_ == other.name_ && pointSize_ == other.pointSize_ && color_ == other.color_ && resizable_ == other.resizable_;
    }
    QRectF reach(const Placed& self, const QRectF&) const override { return self.rect; }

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
        // The layer keeps the callback's painter settings and blend modes away from the target.
        // Its painter uses the target's coordinates, so the shift below lets the callback draw
        // from (0, 0).
        Layer layer(painter, self.rect);
        layer.painter().translate(self.rect.topLeft());
        draw_(layer.painter(), self.rect.size());
        layer.composite();
    }
    // The number of drawings inside the callback cannot be known, so it counts as more than one.
    int drawings() const override { return 2; }
    // What its code draws cannot be told apart; it is drawn again each time, within its rectangle.
    bool paintsAsBefore(const Node&, const Placed&, const Placed&) const override { return false; }
    QRectF reach(const Placed& self, const QRectF&) const override { return self.rect; }

private:
    std::function<void(QPainter&, QSizeF)> draw_;
};

} // namespace

View text(const QString& content, const TextStyle& style) { return make<TextNode>(content, style); }
View shape(const Shape& outline, const ShapeStyle& style) { return make<ShapeNode>(outline, style); }
// In one opaque colour this takes the direct fill in `ShapeNode` and skips the pixel cache.
View fill(const Paint& paint) { return shape(Shape::rectangle(), ShapeStyle{.fill = paint}); }
View image(const Image& picture, bool resizable) { return make<ImageNode>(picture, resizable); }
View image(const Image& picture, ContentMode mode, double inset)
{
    // A content mode only matters in a frame of another size, so these pictures are always
    // resizable.
    return make<ImageNode>(picture, true, mode, inset);
}
View text(std::vector<TextRun> runs) { return make<RunsNode>(std::move(runs)); }
View symbol(const QString& name, double pointSize, const QColor& color, bool resizable)
{
    return make<SymbolNode>(name, pointSize, color, resizable);
}
View canvas(std::function<void(QPainter&, QSizeF)> draw) { return make<CanvasNode>(std::move(draw)); }

} // namespace ui
