/*
 * Session queries answered from two public fields, unlocked and on the console by default; each
 * query also adds to its own counter, mutable since the queries are const.
 */
#pragma once

#include "platform/SessionState.h"

namespace platform::sim {

class FakeSessionState final : public SessionState {
public:
    std::optional<bool> isScreenLocked() const override
    {
        ++lockReads;
        return locked;
    }
    std::optional<bool> isOnConsole() const override
    {
        ++consoleReads;
        return onConsole;
    }

    std::optional<bool> locked = false;
    std::optional<bool> onConsole = true;
    mutable int lockReads = 0;
    mutable int consoleReads = 0;
};

} // namespace platform::sim
