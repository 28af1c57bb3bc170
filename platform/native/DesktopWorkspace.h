#pragma once

#include "platform/Workspace.h"

#include <QStringList>
#include <optional>

namespace platform::native {

// The user's browser through the desktop's URL handler. Linux has no single settings page
// for panels and status items: the panel preferences of the desktops that have one, else the
// desktop's settings program, looked up in `programFolders` (the PATH when not given).
class DesktopWorkspace final : public Workspace {
public:
    explicit DesktopWorkspace(std::optional<QStringList> programFolders = std::nullopt);

    bool openPanelSettings() override;
    void activateApplication() override;

protected:
    bool openWebAddress(const QUrl& url) override;

private:
    std::optional<QStringList> programFolders_;
};

} // namespace platform::native
