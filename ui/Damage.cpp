#include "ui/Damage.h"

#include "ui/Node.h"
#include "ui/Placed.h"

#include <optional>
#include <typeinfo>

namespace ui {
namespace {

// Whole pixels around a rectangle, with one more for antialiased edges.
QRect covering(const QRectF& area)
{
    return area.isEmpty() ? QRect() : area.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Where the node itself paints differently from before: nothing when it paints as before, no
// answer when all of it is to be painted again.
std::optional<QRectF> ownChange(const Placed& before, const Placed& after)
{
    if (typeid(*before.node) != typeid(*after.node) || before.rect != after.rect
        || before.children.size() != after.children.size())
        return std::nullopt;
    if (after.node->paintsAsBefore(*before.node, after, before))
        return QRectF();
    return after.node->changedArea(*before.node, after, before);
}

void collect(const Placed& before, const Placed& after, QRegion& damage)
{
    const std::optional<QRectF> own = ownChange(before, after);
    if (!own) {
        damage += covering(before.ink);
        damage += covering(after.ink);
        return;
    }
    damage += covering(*own);
    QRegion inside;
    for (size_t i = 0; i < after.children.size(); ++i)
        collect(before.children[i], after.children[i], inside);
    // A view that reaches no further than its children adds no pixel of its own around them.
    for (const QRect& changed : inside) {
        const QRectF reached = after.node->reach(after, changed);
        damage += reached == QRectF(changed) ? changed : covering(reached);
    }
}

} // namespace

QRegion damageBetween(const Placed& before, const Placed& after)
{
    QRegion damage;
    if (before.node && after.node)
        collect(before, after, damage);
    else if (after.node)
        damage += covering(after.ink);
    else if (before.node)
        damage += covering(before.ink);
    return damage;
}

} // namespace ui
