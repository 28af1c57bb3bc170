#pragma once

#include "platform/EventMonitors.h"

namespace platform::sim {

// Input a test scripts; moving the pointer itself is the desktop's (it also places it).
class SimEventMonitors final : public EventMonitors {
public:
    ModifierKeys modifiersHeld() const override { return modifiers; }

    void pressOutside(PressTime at = 0) { Q_EMIT mouseDownOutside(at); }
    void activateOtherApplication() { Q_EMIT otherApplicationActivated(); }

    ModifierKeys modifiers;
};

} // namespace platform::sim
