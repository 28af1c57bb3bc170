/*
 * Reports the main display's sleep from a public flag, awake at first.
 */
#pragma once

#include "platform/DisplayPower.h"

namespace platform::sim {

class FakeDisplayPower final : public DisplayPower {
public:
    bool isMainDisplayAsleep() const override { return asleep; }

    bool asleep = false;
};

} // namespace platform::sim
