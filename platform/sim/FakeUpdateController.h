#pragma once

#include "platform/UpdateController.h"

namespace platform::sim {

// An update framework that only does what a test makes it report, and records what it was asked.
class FakeUpdateController final : public UpdateController {
public:
    void start() override { ++starts; }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { automaticDownloads = on; }
    void checkForUpdates() override { ++userChecks; }

    // What the framework would do: ask the delegate, as the real one asks it.
    UpdateDelegate::Feed askFeedURL() const { return delegate.feedURL ? delegate.feedURL() : UpdateDelegate::Feed{}; }
    bool reportInstallOnQuit(std::function<void()> installNow) const
    {
        return delegate.willInstallOnQuit && delegate.willInstallOnQuit(std::move(installNow));
    }
    bool askGentleReminders() const { return delegate.supportsGentleReminders && delegate.supportsGentleReminders(); }
    void reportFoundUpdate(const UpdateRelease& release, bool userInitiated) const
    {
        if (delegate.willShowUpdate)
            delegate.willShowUpdate(release, userInitiated);
    }

    int starts = 0;
    int userChecks = 0;
    bool automaticDownloads = false;
};

} // namespace platform::sim
