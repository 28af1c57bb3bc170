/*
 * Turns a tree of views into a tree of placed rectangles and paints it. `place` sizes the root and
 * hands it a `Placed`; a node's own `place` calls back into `placeChild` for its children, so
 * rectangles and proposals travel down and ink areas come back up. Sizes asked for on the way
 * share one table, so a subtree measured twice with the same offer is computed once.
 */
#include "ui/Layout.h"

#include "ui/Node.h"
#include "ui/View.h"

#include <QPainter>

namespace ui {
namespace {

QRectF inkOf(const Placed& placed)
{
    // The children's ink is already final here, because this runs after the node's own `place`.
    QRectF beneath;
    for (const Placed& child : placed.children)
        beneath |= child.ink;
    return placed.node->reach(placed, beneath);
}

} // namespace

Layout::Layout(QString pressed) : pressed_(std::move(pressed)) {}

QSizeF Layout::size(const View& view, const Proposal& proposal)
{
    // Offers are never negative, so -1 stands for an absent dimension and -2 for any.
    const Node& node = view.node();
    // The key holds the node's address, so a layout must not outlive the views it measured. A text
    // offered 100×40 and then 100×60 finds the same entry.
    const auto keyed = std::make_tuple(static_cast<const void*>(&node), proposal.width.value_or(-1.0),
                                       node.sizeIgnoresHeight() ? -2.0 : proposal.height.value_or(-1.0));
    if (auto found = sizes_.find(keyed); found != sizes_.end())
        return found->second;
    const QSizeF result = node.size(proposal, *this);
    sizes_.emplace(keyed, result);
    return result;
}

std::optional<double> Layout::firstBaseline(const View& view, const Proposal& proposal)
{
    return view.node().firstBaseline(proposal, *this);
}

Placed Layout::place(const View& view, const QRectF& bounds)
{
    const Proposal offered = Proposal::of(bounds.size());
    const QSizeF size = this->size(view, offered);
    Placed root;
    root.node = &view.node();
    // A 40×20 view in 100×100 bounds at the origin lands at (30, 40); a larger one overhangs
    // equally on both sides.
    root.rect = QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
    root.proposal = offered;
    root.identity = QStringLiteral("root");
    view.node().place(root, *this);
    root.ink = inkOf(root);
    return root;
}

void Layout::placeChild(Placed& parent, const View& child, const QRectF& rect, int index, const Proposal& proposal)
{
    Placed placed;
    placed.node = &child.node();
    placed.rect = rect;
    placed.proposal = proposal;
    const auto given = child.node().identity();
    // Builds paths such as `root/0/#id`. Without an id, a child's identity changes with its index.
    placed.identity = parent.identity + QLatin1Char('/') + (given ? QLatin1Char('#') + *given : QString::number(index));
    child.node().place(placed, *this);
    placed.ink = inkOf(placed);
    parent.children.push_back(std::move(placed));
}

QImage render(const View& view, QSizeF size, double scale, const QString& pressed)
{
    // A size that rounds to no pixels would give a null image, which cannot be painted on.
    QImage image((size * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    Layout layout(pressed);
    layout.place(view, QRectF(QPointF(), size)).paint(painter);
    return image;
}

} // namespace ui
