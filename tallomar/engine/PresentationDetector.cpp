/*
 * Finds a screen presentation by polling: the running applications are matched against a fixed
 * table, then the window list is searched for a raised window owned by one of them. detect() only
 * computes an answer, while evaluate() compares it with lastDetection_ and calls onChange when
 * they differ. The setting is read at each evaluation, so switching it off takes effect at the
 * next one.
 */
#include "tallomar/engine/PresentationDetector.h"

#include "platform/RunningApps.h"
#include "platform/Scheduler.h"
#include "platform/WindowList.h"
#include "tallomar/core/Config.h"

namespace tallomar {

namespace {
constexpr double evaluationSeconds = 2.0;
// Smaller windows are indicators and badges, not something being shown (points).
constexpr double minimumWidth = 40;
constexpr double minimumHeight = 20;

struct Watched {
    QString appName;
    QString bundleID;
};
} // namespace

PresentationDetector::PresentationDetector(const Config& config, platform::Scheduler& scheduler,
                                           const platform::RunningApps& apps, const platform::WindowList& windows)
    : config_(config), scheduler_(scheduler), apps_(apps), windows_(windows)
{
}

const QHash<QString, QString>& PresentationDetector::watchedApps()
{
    static const QHash<QString, QString> table{
        {"us.zoom.xos", "Zoom"},
        {"com.microsoft.teams", "Microsoft Teams"},
        {"com.microsoft.teams2", "Microsoft Teams"},
        {"com.cisco.webexmeetingsapp", "Webex"},
        {"com.webex.meetingmanager", "Webex"},
        {"com.logmein.GoToMeeting", "GoToMeeting"},
        {"com.tinyspeck.slackmacgap", "Slack"},
        {"com.hnc.Discord", "Discord"},
        {"com.obsproject.obs-studio", "OBS"},
        {"com.loom.desktop", "Loom"},
        {"com.apple.QuickTimePlayerX", "QuickTime"},
        {"com.apple.ScreenSharing", "Compartir pantalla"},
        {"com.teamviewer.TeamViewer", "TeamViewer"},
        {"com.anydesk.anydesk", "AnyDesk"},
        {"com.google.Chrome.helper", "Chrome"},
    };
    return table;
}

void PresentationDetector::start()
{
    // Stored before the first look, so that an onChange called from it already sees isRunning() as
    // true and can call stop().
    timer_ = scheduler_.every(evaluationSeconds, [this] { evaluate(); });
    evaluate();
}

// lastDetection_ stays, so after another start() an unchanged answer is not reported again.
void PresentationDetector::stop() { timer_.reset(); }

void PresentationDetector::evaluate()
{
    // Switching the mode off withdraws a standing detection once; later evaluations find none and
    // stay quiet.
    if (!config_.presentationModeEnabled()) {
        if (lastDetection_) {
            lastDetection_.reset();
            if (onChange)
                onChange(std::nullopt);
        }
        return;
    }
    auto found = detect();
    // The layer is compared too: the same application going from layer 3 to layer 5 is reported as
    // a change.
    if (found == lastDetection_)
        return;
    lastDetection_ = std::move(found);
    if (onChange)
        onChange(lastDetection_);
}

std::optional<PresentationDetector::Detection> PresentationDetector::detect() const
{
    QHash<qint64, Watched> watchedByPid;
    for (const auto& app : apps_.applications()) {
        if (!app.applicationId)
            continue;
        const auto name = watchedApps().constFind(*app.applicationId);
        if (name != watchedApps().constEnd())
            watchedByPid.insert(app.pid, Watched{*name, *app.applicationId});
    }
    // The window list is the costly read: only while something watched runs.
    if (watchedByPid.isEmpty())
        return std::nullopt;

    const auto windows = windows_.windows();
    // An unreadable window list counts as nothing found, so it ends a standing detection.
    if (!windows)
        return std::nullopt;
    for (const auto& window : *windows) {
        if (!window.isOnScreen || !window.ownerPid || window.layer <= platform::WindowList::normalLayer)
            continue;
        const auto owner = watchedByPid.constFind(*window.ownerPid);
        if (owner == watchedByPid.constEnd())
            continue;
        // One short side is enough to skip a window: 200 × 19 is out, 40 × 20 counts. A window
        // without bounds is not filtered.
        if (window.bounds && (window.bounds->width < minimumWidth || window.bounds->height < minimumHeight))
            continue;
        return Detection{owner->appName, owner->bundleID, window.layer};
    }
    return std::nullopt;
}

} // namespace tallomar
