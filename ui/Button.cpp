/*
 * Builds a button from a label, an optional pressed look and a target holding its action, shape
 * and enabled state. Measuring uses the normal label alone, while placing picks the look by the
 * current press state, so pressing a button does not shift the views around it.
 */
#include "ui/ViewSupport.h"

namespace ui {
namespace {

using namespace detail;

class ButtonNode final : public Node {
public:
    ButtonNode(View label, View pressed, ButtonTarget target)
        : label_(std::move(label)), pressed_(std::move(pressed)), target_(std::move(target)) {}
    QSizeF size(const Proposal& proposal, Layout& layout) const override { return layout.size(label_, proposal); }
    void place(Placed& self, Layout& layout) const override
    {
        // Looked up by identity on each placement, so the node itself keeps no press state.
        const View& shown = layout.isPressed(self.identity) ? pressed_ : label_;
        layout.placeChild(self, shown, aligned(layout.size(shown, self.proposal), self.rect, {}), 0, self.proposal);
    }
    std::optional<double> firstBaseline(const Proposal& proposal, Layout& layout) const override
    {
        return layout.firstBaseline(label_, proposal);
    }
    const ButtonTarget* button() const override { return &target_; }

private:
    View label_, pressed_;
    ButtonTarget target_;
};

} // namespace

View button(const View& label, std::function<void()> action, const Shape& hitShape, bool enabled,
            std::optional<View> pressed)
{
    // Without a pressed look the label serves for both states.
    return make<ButtonNode>(label, pressed.value_or(label), ButtonTarget{hitShape, std::move(action), enabled});
}

} // namespace ui
