#pragma once

#include "platform/Alert.h"

#include <optional>

namespace platform {

// Shows an alert in front of every window and waits for the user.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // The index of the button chosen; nothing when the alert was closed without a choice
    // (Escape, the window's close).
    virtual std::optional<int> run(const Alert& alert) = 0;
};

} // namespace platform
