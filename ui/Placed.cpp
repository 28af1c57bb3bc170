/*
 * Walks the tree of placed views to paint it, hit-test it and search it. Painting goes through the
 * children in order, so later ones lie in front; the point queries go through them backwards and
 * ask descendants before the view itself, so the front-most match wins. Returned pointers refer
 * into this tree and hold only while it stays in place.
 */
#include "ui/Placed.h"

#include "ui/Node.h"

#include <QPainter>

namespace ui {

void Placed::paint(QPainter& painter) const
{
    // Hosts repaint only what changed: views wholly outside the clip are passed over.
    if (painter.hasClipping() && !ink.intersects(painter.clipBoundingRect()))
        return;
    // Nothing below is reached when the test above returns early, so ink has to cover the children
    // too.
    node->paint(painter, *this);
}

void Placed::paintChildren(QPainter& painter) const
{
    for (const Placed& child : children)
        child.paint(painter);
}

QRectF Placed::extent() const
{
    QRectF result = rect;
    for (const Placed& child : children)
        result |= child.extent();
    return result;
}

const Placed* Placed::buttonAt(QPointF point) const
{
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (const Placed* found = child->buttonAt(point))
            return found;
    // A disabled button does not stop the search: the point goes on to views behind it and then to
    // the parent.
    const ButtonTarget* target = node->button();
    if (target && target->enabled && target->hitShape.path(rect).contains(point))
        return this;
    return nullptr;
}

std::vector<const Placed*> Placed::enabledButtons() const
{
    std::vector<const Placed*> found;
    const ButtonTarget* target = node ? node->button() : nullptr;
    if (target && target->enabled)
        found.push_back(this);
    for (const Placed& child : children) {
        const auto inside = child.enabledButtons();
        found.insert(found.end(), inside.begin(), inside.end());
    }
    return found;
}

std::optional<QString> Placed::tooltipAt(QPointF point) const
{
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (auto found = child->tooltipAt(point))
            return found;
    // The extent counts, not just the rectangle, so a child that sticks out still shows its
    // parent's tooltip.
    if (const QString* text = node->tooltip(); text && extent().contains(point))
        return *text;
    return std::nullopt;
}

const Placed* Placed::find(const QString& wanted) const
{
    if (identity == wanted)
        return this;
    for (const Placed& child : children)
        if (const Placed* found = child.find(wanted))
            return found;
    return nullptr;
}

} // namespace ui
