#pragma once

namespace platform {

class DisplayPower {
public:
    virtual ~DisplayPower() = default;
    // True while the main display is powered down; a display that cannot say is awake.
    virtual bool isMainDisplayAsleep() const = 0;
};

} // namespace platform
