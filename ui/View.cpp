/*
 * Supplies the empty view, two wrappers that only add a tooltip or an identity, and the answers a
 * node gives when its kind overrides nothing. The wrappers take layout and outline from
 * WrapperNode, which passes them on to the child.
 */
#include "ui/ViewSupport.h"

namespace ui {
namespace {

using namespace detail;

class EmptyNode final : public Node {
public:
    QSizeF size(const Proposal&, Layout&) const override { return {}; }
};

class HelpNode final : public WrapperNode {
public:
    HelpNode(View child, QString text) : WrapperNode(std::move(child)), text_(std::move(text)) {}
    // Points into this node, so it is valid only while the node lives.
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

} // namespace

void Node::place(Placed&, Layout&) const {}

void Node::paint(QPainter& painter, const Placed& self) const { self.paintChildren(painter); }
// Fits the paint above, which reads nothing from the node itself.
bool Node::paintsAsBefore(const Node&, const Placed&, const Placed&) const { return true; }

std::optional<QPainterPath> Node::outline(const Placed&) const { return std::nullopt; }

std::optional<double> Node::firstBaseline(const Proposal&, Layout&) const { return std::nullopt; }

View::View() : node_(std::make_shared<const EmptyNode>()) {}
View View::help(const QString& tooltip) const { return make<HelpNode>(*this, tooltip); }

View View::id(const QString& identity) const { return make<IdNode>(*this, identity); }

} // namespace ui
