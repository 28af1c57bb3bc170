#pragma once

#include "platform/Panels.h"
#include "platform/sim/SimPanel.h"

#include <vector>

namespace platform::sim {

class SimPanels final : public Panels {
public:
    explicit SimPanels(const SimVirtualDesktops& desktops) : desktops_(desktops) {}

    std::unique_ptr<Panel> createPanel() override;

    // The panels alive now, oldest first.
    const std::vector<SimPanel*>& panels() const { return *panels_; }

private:
    const SimVirtualDesktops& desktops_;
    // Shared with the panels, which may outlive this.
    std::shared_ptr<std::vector<SimPanel*>> panels_ = std::make_shared<std::vector<SimPanel*>>();
};

} // namespace platform::sim
