#pragma once

#include "platform/Workspace.h"

#include <QList>

namespace platform::sim {

// Records what the application asked the desktop to open; can be told to answer false.
class FakeWorkspace final : public Workspace {
public:
    bool openPanelSettings() override
    {
        ++panelSettingsRequests_;
        return !failing_;
    }
    void activateApplication() override { ++activations_; }

    // While failing, every open is recorded and answered false.
    void setFailing(bool failing) { failing_ = failing; }

    // Only addresses that passed the web-address check reach here.
    const QList<QUrl>& openedURLs() const { return openedURLs_; }
    int panelSettingsRequests() const { return panelSettingsRequests_; }
    int activations() const { return activations_; }

protected:
    bool openWebAddress(const QUrl& url) override
    {
        openedURLs_.append(url);
        return !failing_;
    }

private:
    QList<QUrl> openedURLs_;
    int panelSettingsRequests_ = 0;
    int activations_ = 0;
    bool failing_ = false;
};

} // namespace platform::sim
