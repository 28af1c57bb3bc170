#pragma once

#include "platform/Timer.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class RunningApps;
class Scheduler;
class WindowList;
} // namespace platform

namespace tallomar {

class Config;

// Every 2 seconds: does a watched meeting, screen-sharing, remote-control or recording
// application show an on-screen window above the normal layer? Reports each change of the
// answer once.
class PresentationDetector final {
public:
    struct Detection {
        QString appName;  // the watched table's name, not the running application's
        QString bundleID;
        int layer = 0;    // always above 0

        bool operator==(const Detection&) const = default;
    };

    PresentationDetector(const Config& config, platform::Scheduler& scheduler, const platform::RunningApps& apps,
                         const platform::WindowList& windows);

    // Application identifier to display name; exact, case-sensitive keys.
    static const QHash<QString, QString>& watchedApps();

    // Evaluates at once, then every 2 seconds until stop().
    void start();
    void stop();
    bool isRunning() const { return timer_ != nullptr; }

    std::optional<Detection> detect() const;
    const std::optional<Detection>& lastDetection() const { return lastDetection_; }

    // Called only when what the detector finds changes.
    std::function<void(const std::optional<Detection>&)> onChange;

private:
    void evaluate();

    const Config& config_;
    platform::Scheduler& scheduler_;
    const platform::RunningApps& apps_;
    const platform::WindowList& windows_;
    std::optional<Detection> lastDetection_;
    platform::TimerHandle timer_;
};

} // namespace tallomar
