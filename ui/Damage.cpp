#include "ui/Damage.h"

#include "ui/Node.h"
#include "ui/Placed.h"

#include <typeinfo>

namespace ui {
namespace {

// Whole pixels around a rectangle, with one more for antialiased edges.
QRect covering(const QRectF& area)
{
    return area.isEmpty() ? QRect() : area.toAlignedRect().adjusted(-1, -1, 1, 1);
}

bool paintsAlike(const Placed& before, const Placed& after)
{
    return typeid(*before.node) == typeid(*after.node) && before.rect == after.rect
        && before.children.size() == after.children.size() && after.node->paintsAsBefore(*before.node, after, before);
}

void collect(const Placed& before, const Placed& after, QRegion& damage)
{
    if (!paintsAlike(before, after)) {
        damage += covering(before.ink);
        damage += covering(after.ink);
        return;
    }
    QRegion inside;
    for (size_t i = 0; i < after.children.size(); ++i)
        collect(before.children[i], after.children[i], inside);
    for (const QRect& changed : inside)
        damage += covering(after.node->reach(after, changed));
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
