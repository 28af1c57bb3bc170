#pragma once

#include "platform/DisplayPower.h"

#include <memory>

namespace platform::native {

class XConnection;

// The X server's display power state: asleep while DPMS holds the monitors in standby, suspend
// or off, and while the server's own screen saver blanks the screen or cycles its pattern (DPMS
// stays on then, and nothing on the window list shows it).
class X11DisplayPower final : public DisplayPower {
public:
    explicit X11DisplayPower(std::shared_ptr<XConnection> x);

    bool isMainDisplayAsleep() const override;

private:
    std::shared_ptr<XConnection> x_;
};

} // namespace platform::native
