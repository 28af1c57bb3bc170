#pragma once

#include <QUrl>

namespace platform {

// The desktop's launcher: the default browser, the desktop's own settings, our own windows.
// Every backend opens only what isWebAddress() accepts, so outside text can never start
// another program through a scheme handler.
class Workspace {
public:
    virtual ~Workspace() = default;

    // http or https with a host, and nothing else (no file:, no custom schemes).
    static bool isWebAddress(const QUrl& url);

    // Opens the address in the default browser; false when refused or when nothing opened it.
    bool openURL(const QUrl& url);
    // The desktop's settings page for panels and status items; false when there is none.
    virtual bool openPanelSettings() = 0;
    // Brings this application's windows to the front.
    virtual void activateApplication() = 0;

protected:
    // Called only with an address that isWebAddress() accepted.
    virtual bool openWebAddress(const QUrl& url) = 0;
};

} // namespace platform
