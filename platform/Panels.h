#pragma once

#include "platform/Panel.h"

#include <memory>

namespace platform {

class Panels {
public:
    virtual ~Panels() = default;
    // A new panel, ordered out, at the floating level, on the workspace it is ordered in on.
    virtual std::unique_ptr<Panel> createPanel() = 0;
};

} // namespace platform
