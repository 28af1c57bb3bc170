/*
 * Answers both idle readings from public fields: at first the display server gives 0 seconds and
 * the input system no reading.
 */
#pragma once

#include "platform/InputIdle.h"

namespace platform::sim {

class FakeInputIdle final : public InputIdle {
public:
    std::optional<double> displayServerIdleSeconds() const override { return displayServerSeconds; }
    std::optional<double> inputSystemIdleSeconds() const override { return inputSystemSeconds; }

    std::optional<double> displayServerSeconds = 0.0;
    std::optional<double> inputSystemSeconds;
};

} // namespace platform::sim
