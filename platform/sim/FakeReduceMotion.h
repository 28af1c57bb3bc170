/*
 * Answers from a flag that starts off; setting it notifies nobody.
 */
#pragma once

#include "platform/ReduceMotion.h"

namespace platform::sim {

class FakeReduceMotion final : public ReduceMotion {
public:
    bool isOn() const override { return on_; }
    void set(bool on) { on_ = on; }

private:
    bool on_ = false;
};

} // namespace platform::sim
