#pragma once

#include "platform/UpdateWindows.h"

namespace platform::native {

// The update windows as plain Qt message boxes, each deleted when closed. Release notes and
// error texts are shown as plain text.
class DialogUpdateWindows final : public UpdateWindows {
public:
    void showFound(const UpdateRelease& release, const QString& currentVersion, bool takeFocus,
                   std::function<void(UpdateChoice)> answer) override;
    void showUpToDate(const QString& currentVersion) override;
    void showError(const QString& message) override;
};

} // namespace platform::native
