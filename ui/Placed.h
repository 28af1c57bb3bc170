#pragma once

#include "ui/Proposal.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace ui {

class Node;

// A view after layout: its rectangle in the host's coordinates, its identity (its path from
// the root, or the id it was given) and its placed children, in painting order.
struct Placed {
    const Node* node = nullptr;
    QRectF rect;
    Proposal proposal; // what the view was offered when it took its size
    QString identity;
    std::vector<Placed> children;
    // Where its painting and its children's can touch, as far as the nodes tell.
    QRectF ink;

    void paint(QPainter& painter) const;
    void paintChildren(QPainter& painter) const;
    // The union of this rectangle and all rectangles below it.
    QRectF extent() const;
    // The front-most enabled button whose hit shape holds `point`.
    const Placed* buttonAt(QPointF point) const;
    // The enabled buttons, in painting order.
    std::vector<const Placed*> enabledButtons() const;
    // The tooltip of the front-most view with one that holds `point`.
    std::optional<QString> tooltipAt(QPointF point) const;
    // The first placed view with this identity, for tests and hosts.
    const Placed* find(const QString& identity) const;
};

} // namespace ui
