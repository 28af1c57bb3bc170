#pragma once

#include "ui/Alignment.h"
#include "ui/Image.h"
#include "ui/Paint.h"
#include "ui/Proposal.h"
#include "ui/Shape.h"
#include "ui/TextStyle.h"

#include <QPainter>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Node;

struct StrokeStyle {
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    std::vector<double> dashes{}; // drawn, blank, … in points
};

// How a shape is painted: filled, stroked along its outline, or stroked inside its edge
// (`inner`), optionally only a part of its length.
struct ShapeStyle {
    std::optional<Paint> fill{};
    std::optional<Paint> stroke{};
    StrokeStyle strokeStyle{};
    bool inner = false;
    double trimFrom = 0;
    double trimTo = 1;
};

// A flexible frame: each bound may be absent. An absent proposal is answered with the ideal.
struct FrameBounds {
    std::optional<double> minWidth{}, idealWidth{}, maxWidth{};
    std::optional<double> minHeight{}, idealHeight{}, maxHeight{};
    Alignment alignment{};
};

enum class Blend { normal, destinationOut, sourceIn };

// How a resizable image meets a frame of another shape: stretched to it, whole inside it
// (with an inset), or covering it and cut at its edges.
enum class ContentMode { stretch, fit, fill };

// A stretch of text in a style of its own, for text of mixed styles.
struct TextRun {
    QString text;
    TextStyle style;

    bool operator==(const TextRun&) const = default;
};

class View;
// A modifier as a value: views defined outside this header offer theirs as functions that
// return one, applied with View::with.
using Modifier = std::function<View(const View&)>;

// A view: an immutable value describing what to lay out and draw. Modifiers return new views
// that wrap this one.
class View {
public:
    View(); // empty: no size, draws nothing
    explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    const Node& node() const { return *node_; }

    // Fixed sizes; an absent dimension leaves the child's own.
    View frame(std::optional<double> width, std::optional<double> height, Alignment alignment = {}) const;
    View frame(const FrameBounds& bounds) const;
    // Offers the child nothing in that dimension, so it takes its ideal size there.
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View padding(double all) const { return padding(Insets::all(all)); }
    View padding(const Insets& insets) const;
    // Moves the drawing without changing the layout.
    View offset(double dx, double dy) const;
    View background(const View& behind, Alignment alignment = {}) const;
    View overlay(const View& above, Alignment alignment = {}) const;
    View clip(const Shape& shape) const;
    // Keeps this view where `mask` (laid out over it) is opaque.
    View mask(const View& mask, Alignment alignment = {}) const;
    View opacity(double value) const;
    View blend(Blend mode) const;
    View shadow(const QColor& color, double radius, double dx = 0, double dy = 0) const;
    View help(const QString& tooltip) const;
    // A stable identity in place of the position among its siblings.
    View id(const QString& identity) const;
    View with(const Modifier& modifier) const { return modifier(*this); }

private:
    std::shared_ptr<const Node> node_;
};

View hstack(std::vector<View> children, double spacing = 8, VAlign alignment = VAlign::center);
View vstack(std::vector<View> children, double spacing = 8, HAlign alignment = HAlign::center);
View zstack(std::vector<View> children, Alignment alignment = {});
View spacer(double minLength = 0);
// Plain text, never markup.
View text(const QString& content, const TextStyle& style);
// Runs of different styles side by side on one line and one baseline ("US$" small beside a
// large amount).
View text(std::vector<TextRun> runs);
View shape(const Shape& outline, const ShapeStyle& style);
// A flexible rectangle of one paint, as a colour view.
View fill(const Paint& paint);
// Resizable images stretch to their frame; others keep their natural size.
View image(const Image& picture, bool resizable = false);
// A resizable image placed in its frame by `mode`; `inset` keeps a fitted image off the edges.
View image(const Image& picture, ContentMode mode, double inset = 0);
View symbol(const QString& name, double pointSize, const QColor& color, bool resizable = false);
// Free drawing in a layer of its own, in the view's coordinates (origin top-left).
View canvas(std::function<void(QPainter&, QSizeF)> draw);
// A button reacts where its hit shape (in its frame) is hit; `pressed` is shown while it is
// held down. Disabled buttons let clicks through.
View button(const View& label, std::function<void()> action, const Shape& hitShape = Shape::rectangle(),
            bool enabled = true, std::optional<View> pressed = std::nullopt);

} // namespace ui
