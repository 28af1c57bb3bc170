#pragma once

#include "platform/DisplayPower.h"

#include <memory>

namespace platform::native {

class XConnection;

// The X server's display power state: asleep while DPMS holds the monitors in standby,
// suspend or off.
class DpmsDisplayPower final : public DisplayPower {
public:
    explicit DpmsDisplayPower(std::shared_ptr<XConnection> x);

    bool isMainDisplayAsleep() const override;

private:
    std::shared_ptr<XConnection> x_;
};

} // namespace platform::native
