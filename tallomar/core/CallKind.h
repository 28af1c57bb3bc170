#pragma once

#include <chrono>

namespace tallomar {

// What a request is for; it sets the time-out.
enum class CallKind { account, session, earnings, events };

constexpr std::chrono::milliseconds timeoutFor(CallKind kind)
{
    using namespace std::chrono_literals;
    switch (kind) {
    case CallKind::earnings:
    case CallKind::events:
        return 15s;
    case CallKind::account:
    case CallKind::session:
        break;
    }
    return 20s;
}

} // namespace tallomar
