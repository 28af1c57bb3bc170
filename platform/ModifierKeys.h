#pragma once

namespace platform {

// The modifier keys held at one moment.
struct ModifierKeys {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;

    bool operator==(const ModifierKeys&) const = default;
};

} // namespace platform
