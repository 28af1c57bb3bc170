#pragma once

#include <optional>

namespace platform {

// The login session this process runs in. Nothing means the session cannot say.
class SessionState {
public:
    virtual ~SessionState() = default;
    virtual std::optional<bool> isScreenLocked() const = 0;
    // False while another session holds the seat's screen and input.
    virtual std::optional<bool> isOnConsole() const = 0;
};

} // namespace platform
