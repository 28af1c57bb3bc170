#pragma once

#include <optional>

namespace platform {

// How long the user has not touched keyboard, mouse or trackpad.
class InputIdle {
public:
    virtual ~InputIdle() = default;
    // Seconds since the last input event of any kind, as the display server counts them.
    virtual std::optional<double> displayServerIdleSeconds() const = 0;
    // The input system's own count, where the desktop keeps one apart from the display server.
    virtual std::optional<double> inputSystemIdleSeconds() const = 0;
};

} // namespace platform
