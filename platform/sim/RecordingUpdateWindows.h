#pragma once

#include "platform/UpdateWindows.h"

#include <vector>

namespace platform::sim {

// Records each window the update framework would show; a test answers the last found update.
class RecordingUpdateWindows final : public UpdateWindows {
public:
    enum class Kind { found, upToDate, error };
    struct Shown {
        Kind kind;
        QString text; // the version found, the current version, or the error
        bool takeFocus = false;
    };

    void showFound(const UpdateRelease& release, const QString&, bool takeFocus,
                   std::function<void(UpdateChoice)> answer) override
    {
        shown.push_back({Kind::found, release.version, takeFocus});
        pendingAnswer = std::move(answer);
    }
    void showUpToDate(const QString& currentVersion) override { shown.push_back({Kind::upToDate, currentVersion}); }
    void showError(const QString& message) override { shown.push_back({Kind::error, message}); }

    void answer(UpdateChoice choice)
    {
        auto call = std::move(pendingAnswer);
        pendingAnswer = nullptr;
        if (call)
            call(choice);
    }

    std::vector<Shown> shown;
    std::function<void(UpdateChoice)> pendingAnswer;
};

} // namespace platform::sim
