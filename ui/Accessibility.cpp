/*
 * Attaches screen-reader data to views and later reads it back from the placed tree. The modifiers
 * wrap a view in a node that carries the data; accessibleElements() then walks the tree depth
 * first, and each node is either skipped with its subtree, turned into one element for its whole
 * subtree, or searched further.
 */
#include "ui/Accessibility.h"

#include "ui/ViewSupport.h"

namespace ui {
namespace {

using namespace detail;

class AccessibilityNode final : public WrapperNode {
public:
    AccessibilityNode(View child, Accessibility accessibility)
        : WrapperNode(std::move(child)), accessibility_(std::move(accessibility)) {}
    const Accessibility* accessibility() const override { return &accessibility_; }

private:
    Accessibility accessibility_;
};

// The texts of a subtree, in order, as one phrase.
QString spoken(const Placed& placed)
{
    if (const Accessibility* given = placed.node->accessibility(); given && given->hidden)
        return {};
    QString phrase = placed.node->spokenText();
    for (const Placed& child : placed.children) {
        const QString part = spoken(child);
        // Empty parts add no space: "Save", "" and "now" give "Save now".
        if (!part.isEmpty())
            phrase += (phrase.isEmpty() ? QString() : QStringLiteral(" ")) + part;
    }
    return phrase;
}

// The button a label was given to, when it wraps one.
const Placed* buttonIn(const Placed& placed)
{
    // The node itself is tried before its children, so the outermost button on the first matching
    // branch wins.
    if (placed.node->button())
        return &placed;
    for (const Placed& child : placed.children)
        if (const Placed* found = buttonIn(child))
            return found;
    return nullptr;
}

void collect(const Placed& placed, std::vector<AccessibleElement>& elements)
{
    const Accessibility* given = placed.node->accessibility();
    if (given && given->hidden)
        return;
    const bool labelled = given && !given->label.isEmpty();
    if (placed.node->button() || labelled) {
        // A label sits on a wrapper around the button, so the element points at the button inside,
        // not at the wrapper.
        const Placed* button = buttonIn(placed);
        // A role given explicitly wins. Without one, a label around a button gives Button and a
        // label around plain text gives StaticText.
        const QAccessible::Role role = given && given->role != QAccessible::NoRole ? given->role
                                       : button                                   ? QAccessible::Button
                                                                                  : QAccessible::StaticText;
        elements.push_back({button ? button : &placed, labelled ? given->label : spoken(placed), role});
        // Stopping here keeps the texts inside from being listed again as elements of their own.
        return;
    }
    if (const QString text = placed.node->spokenText(); !text.isEmpty())
        elements.push_back({&placed, text, QAccessible::StaticText});
    for (const Placed& child : placed.children)
        collect(child, elements);
}

} // namespace

Modifier accessibilityLabel(const QString& label, QAccessible::Role role)
{
    // Captured by copy, because the modifier may be applied after the arguments are gone.
    return [=](const View& view) { return make<AccessibilityNode>(view, Accessibility{label, role, false}); };
}

Modifier accessibilityHidden()
{
    return [](const View& view) { return make<AccessibilityNode>(view, Accessibility{{}, QAccessible::NoRole, true}); };
}

std::vector<AccessibleElement> accessibleElements(const Placed& root)
{
    std::vector<AccessibleElement> elements;
    // A tree with no root node gives an empty list; collect() itself uses the node without a test.
    if (root.node)
        collect(root, elements);
    return elements;
}

} // namespace ui
