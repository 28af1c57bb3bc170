#pragma once

#include "platform/UpdateRelease.h"

#include <QString>
#include <functional>
#include <optional>

namespace platform {

// The application's answers to the update framework, asked on the main thread. An empty
// field leaves the framework's own behaviour.
struct UpdateDelegate {
    // The feed address the application sets. Without an address the built-in one is read; with
    // a refusal (an address set but not taken, and why) no feed is read at all.
    struct Feed {
        std::optional<QString> address;
        QString refusal;
    };
    std::function<Feed()> feedURL;
    // A verified update waits to be installed on quit; `installNow` installs it and relaunches.
    // True when the application takes over the timing.
    std::function<bool(std::function<void()> installNow)> willInstallOnQuit;
    // True when the framework's window for a scheduled update must not take the focus itself.
    std::function<bool()> supportsGentleReminders;
    // The framework is about to show a found update in its window.
    std::function<void(const UpdateRelease& release, bool userInitiated)> willShowUpdate;
};

} // namespace platform
