#pragma once

namespace platform {

// The user's wish, set in the desktop, to see less decorative motion.
class ReduceMotion {
public:
    virtual ~ReduceMotion() = default;
    virtual bool isOn() const = 0;
};

} // namespace platform
