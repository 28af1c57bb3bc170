#pragma once

#include "platform/UpdateChoice.h"
#include "platform/UpdateRelease.h"

#include <QString>
#include <functional>

namespace platform {

// The update framework's own small windows. None of them blocks.
class UpdateWindows {
public:
    virtual ~UpdateWindows() = default;
    // A newer release, with its notes as plain text; `answer` is called once with the choice.
    // Without `takeFocus` the window appears without activating itself.
    virtual void showFound(const UpdateRelease& release, const QString& currentVersion, bool takeFocus,
                           std::function<void(UpdateChoice)> answer) = 0;
    virtual void showUpToDate(const QString& currentVersion) = 0;
    virtual void showError(const QString& message) = 0;
};

} // namespace platform
