/*
 * Turns plain calls into the sleep and wake signals, keeping no state.
 */
#pragma once

#include "platform/PowerEvents.h"

namespace platform::sim {

class FakePowerEvents final : public PowerEvents {
public:
    void sleep() { Q_EMIT willSleep(); }
    void wake() { Q_EMIT didWake(); }
};

} // namespace platform::sim
