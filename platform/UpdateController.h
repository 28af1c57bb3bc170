#pragma once

#include "platform/UpdateDelegate.h"

namespace platform {

// The update framework as the application drives it: it checks a feed, downloads, verifies
// and installs new versions, and shows its own windows.
class UpdateController {
public:
    virtual ~UpdateController() = default;

    // Set before start().
    UpdateDelegate delegate;

    // Begins the scheduled checks.
    virtual void start() = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    // A check the user asked for: its outcome is always shown.
    virtual void checkForUpdates() = 0;
};

} // namespace platform
