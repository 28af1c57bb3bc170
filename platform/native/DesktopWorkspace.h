#pragma once

#include "platform/Workspace.h"

#include <QStringList>
#include <optional>

namespace platform::native {

// The user's browser through the desktop's URL handler (xdg-open); an address it cannot open is
// told in one line on standard error. Linux has no single settings page for panels and status
// items: the panel preferences of the desktops that have one, else the desktop's settings
// program. Programs are looked up in `programFolders` (the PATH when not given).
class DesktopWorkspace final : public Workspace {
public:
    explicit DesktopWorkspace(std::optional<QStringList> programFolders = std::nullopt);

    bool openPanelSettings() override;
    void activateApplication() override;

protected:
    bool openWebAddress(const QUrl& url) override;

private:
    QString findProgram(const QString& name) const;

    std::optional<QStringList> programFolders_;
};

} // namespace platform::native
