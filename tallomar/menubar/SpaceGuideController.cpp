/*
 * Runs a timed loop that keeps a hint panel beside the settings window. openSettings() opens the
 * page and starts the timer; each refresh() takes the window found by settingsWindow() and a new
 * measurement, feeds both to the session and carries out its answer: show, hide or finish.
 * finish() clears the run's state and hides the panel, which is kept for the next run.
 */
#include "tallomar/menubar/SpaceGuideController.h"

#include "platform/Clock.h"
#include "platform/Displays.h"
#include "platform/Panel.h"
#include "platform/Panels.h"
#include "platform/RunningApps.h"
#include "platform/Scheduler.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"
#include "tallomar/menubar/views/SpaceGuideView.h"
#include "ui/Host.h"

#include <QGuiApplication>
#include <QIcon>
#include <algorithm>

namespace tallomar {

namespace {

double overlapArea(const platform::Rect& a, const platform::Rect& b)
{
    // Negative when the two lie apart, so both extents are tested before multiplying: two negative
    // ones would otherwise give a positive area.
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0 ? width * height : 0;
}

ui::Image applicationIcon()
{
    const QIcon icon = QGuiApplication::windowIcon();
    return icon.isNull() ? ui::Image() : ui::Image(icon.pixmap(QSize(32, 32)).toImage());
}

} // namespace

SpaceGuideController::SpaceGuideController(Measurement measurement, const platform::DesktopServices& desktop,
                                           const platform::Clock& clock, platform::Scheduler& scheduler)
    : measurement_(std::move(measurement)),
      desktop_(desktop),
      clock_(clock),
      scheduler_(scheduler),
      panel_(desktop.panels.createPanel())
{
    panel_->setLevel(platform::Panel::Level::floating);
    panel_->setHasShadow(true);
}

SpaceGuideController::~SpaceGuideController() = default;

void SpaceGuideController::openSettings(std::optional<quint32> display)
{
    // Ends a run still going, so a second call starts with a new session; this happens even if the
    // page then fails to open.
    finish();
    if (!desktop_.workspace.openPanelSettings())
        return;
    recoveryDisplay_ = display;
    launchedAt_ = clock_.monotonicSeconds();
    timer_ = scheduler_.every(refreshInterval, [this] { refresh(); });
    // Does the first pass now instead of one refreshInterval later.
    refresh();
}

void SpaceGuideController::finish()
{
    timer_.reset();
    recoveryDisplay_.reset();
    session_ = {};
    panel_->orderOut();
}

void SpaceGuideController::refresh()
{
    const double now = clock_.monotonicSeconds();
    const SpaceGuideSession::Window window = settingsWindow();
    // Without a display to recover, or without a measuring function, the session is told unknown
    // at each pass.
    const SpaceGuideMeasurement measurement =
        recoveryDisplay_ && measurement_ ? measurement_(*recoveryDisplay_) : SpaceGuideMeasurement::unknown();
    const SpaceGuideSession::Presentation presentation = session_.update(window, measurement);
    switch (presentation.kind) {
    case SpaceGuideSession::Presentation::Kind::show:
        show(presentation.beside, measurement.step());
        break;
    case SpaceGuideSession::Presentation::Kind::hide:
        panel_->orderOut();
        // Counted from the launch, not from when the window went away. An unknown window does not
        // count as none, so it never ends the run here.
        if (window.kind == SpaceGuideSession::Window::Kind::none && now - launchedAt_ > giveUpAfter)
            finish();
        break;
    case SpaceGuideSession::Presentation::Kind::finish:
        finish();
        break;
    }
}

void SpaceGuideController::show(const platform::Rect& window, const GuideStep& step)
{
    const std::vector<platform::Display> displays = desktop_.displays.displays();
    if (displays.empty())
        return;
    const platform::Display* target = &displays.front();
    // The strict comparison keeps the first display on a tie, or when the window overlaps none.
    for (const platform::Display& display : displays)
        if (overlapArea(display.frame, window) > overlapArea(target->frame, window))
            target = &display;
    const platform::Rect& visible = target->visibleFrame;

    // For a window ending at 1200 the panel would start at 1208; if the visible area ends at 1440,
    // a width above 232 sends it to the left side.
    const bool arrowOnLeft = visible.maxX() < window.maxX() + gapToWindow + SpaceGuideView::width;
    const double x = arrowOnLeft ? window.minX() - gapToWindow - SpaceGuideView::width : window.maxX() + gapToWindow;

    // Built on the first show and reused by later runs, so the icon is read once.
    if (!host_) {
        host_ = new ui::Host(clock_, scheduler_, desktop_.reduceMotion);
        panel_->setContent(host_);
        appIcon_ = applicationIcon();
    }
    host_->setBody([view = SpaceGuideView{step, arrowOnLeft, [this] { finish(); }, appIcon_}](ui::Context&) {
        return view.body();
    });
    // Measured after setBody(), since the size depends on this step's content.
    const QSizeF size = host_->fittingSize();
    // The outer max wins: a panel wider than the visible area keeps its left edge on screen.
    const double left = std::max(visible.minX(), std::min(visible.maxX() - size.width(), x));
    // Y grows upwards, so tops are aligned: with a window top of 900, a visible top of 875 and a
    // height of 200, bottom is 675.
    const double bottom = std::max(visible.minY(), std::min(visible.maxY(), window.maxY()) - size.height());
    panel_->setFrame({left, bottom, size.width(), size.height()});
    if (!panel_->isVisible())
        panel_->orderFront();
}

SpaceGuideSession::Window SpaceGuideController::settingsWindow() const
{
    using Window = SpaceGuideSession::Window;
    const auto windows = desktop_.windowList.windows();
    if (!windows || desktop_.displays.displays().empty())
        return Window::unknown();

    std::vector<platform::RunningApps::App> settingsApps;
    for (const auto& app : desktop_.runningApps.applications())
        if (app.applicationId == QLatin1String(settingsApplicationId))
            settingsApps.push_back(app);
    const auto ownedBySettings = [&](const platform::WindowList::Window& window) {
        // Matches by process or by the running app's own name; an empty owner name is skipped, as
        // it would match an app with an empty name.
        for (const auto& app : settingsApps)
            if (window.ownerPid == app.pid || (!window.ownerName.isEmpty() && window.ownerName == app.name))
                return true;
        return window.ownerName == QLatin1String(settingsOwnerName);
    };

    bool listed = false;
    for (const auto& window : *windows) {
        if (window.layer != platform::WindowList::normalLayer || !ownedBySettings(window))
            continue;
        // Remembers a settings window that is listed but cannot be placed against, so the result
        // is unknown rather than none.
        listed = true;
        if (window.isOnScreen && window.bounds && window.bounds->width > 0 && window.bounds->height > 0)
            return Window::visible(*window.bounds);
    }
    return listed ? Window::unknown() : Window::none();
}

} // namespace tallomar
