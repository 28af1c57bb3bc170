#pragma once

#include "ui/Accessibility.h"
#include "ui/Proposal.h"
#include "ui/Shape.h"

#include <QPainterPath>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace ui {

class Layout;
struct Placed;

// What a button offers the host: its hit shape in its placed rectangle, and its action.
struct ButtonTarget {
    Shape hitShape;
    std::function<void()> action;
    bool enabled = true;
};

// One kind of view. Nodes are immutable and shared by the views that hold them.
class Node {
public:
    virtual ~Node() = default;
    // First pass: the size this view takes when offered `proposal`.
    virtual QSizeF size(const Proposal& proposal, Layout& layout) const = 0;
    // Second pass: places the children inside `self.rect`, which has the size asked for. Children
    // are offered what they were offered in the first pass, so they take the same sizes.
    virtual void place(Placed& self, Layout& layout) const;
    virtual void paint(QPainter& painter, const Placed& self) const;
    // Whether this node, by itself and apart from its children, paints what `before` (a node of
    // the same kind, placed as `previous`) painted, so that a host redraws only what changed.
    // Every node that paints answers for what it draws; the others draw nothing of their own.
    virtual bool paintsAsBefore(const Node& before, const Placed& self, const Placed& previous) const;
    // Where this node, by itself, paints differently from `before` when it does not paint as
    // before, if it can tell an area smaller than all it paints (a stroke whose end moved).
    virtual std::optional<QRectF> changedArea(const Node&, const Placed&, const Placed&) const { return std::nullopt; }
    // The area this node's painting can touch where its children's painting touches `beneath`:
    // a leaf's ink, beyond its rectangle where glyphs or strokes reach out, a shadow's spread,
    // a clip's cut.
    virtual QRectF reach(const Placed&, const QRectF& beneath) const { return beneath; }
    // How far below the top of the size taken for `proposal` its first line of text stands on
    // its baseline, for views that hold text.
    virtual std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const;
    // Whether the size taken depends only on the proposed width (text), so that the layout
    // remembers it across proposed heights.
    virtual bool sizeIgnoresHeight() const { return false; }

    // The area this view covers fully opaquely and nothing beyond, when it is known without
    // painting (an opaque filled shape, maybe inside frames), so that a shadow of it can be kept.
    virtual std::optional<QPainterPath> outline(const Placed& self) const;
    // Separate drawings this node makes itself, 2 standing for "more than one".
    virtual int drawings() const { return 0; }
    // Whether the node paints its whole subtree through one layer, drawn once onto its target.
    virtual bool compositesAsOne() const { return false; }

    virtual std::optional<QString> identity() const { return std::nullopt; }
    virtual const ButtonTarget* button() const { return nullptr; }
    virtual const QString* tooltip() const { return nullptr; }
    virtual const Accessibility* accessibility() const { return nullptr; }
    // What a screen reader reads of this view by itself (a text's characters).
    virtual QString spokenText() const { return {}; }
    // A spacer stretches along its stack's axis and takes no room across it.
    virtual std::optional<double> spacerMinimum() const { return std::nullopt; }
};

} // namespace ui
