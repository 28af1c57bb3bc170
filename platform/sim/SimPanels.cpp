/*
 * Makes simulated panels and lists those alive.
 */
#include "platform/sim/SimPanels.h"

#include <algorithm>

namespace platform::sim {

std::unique_ptr<Panel> SimPanels::createPanel()
{
    // A weak pointer, so a panel that outlives the list finds nothing to erase.
    std::weak_ptr<std::vector<SimPanel*>> registry = panels_;
    auto panel = std::make_unique<SimPanel>(desktops_, [registry](SimPanel* gone) {
        if (auto panels = registry.lock())
            std::erase(*panels, gone);
    });
    panels_->push_back(panel.get());
    return panel;
}

} // namespace platform::sim
