#include "tallomar/menubar/OverlayBarController.h"

#include "platform/Clock.h"
#include "platform/Displays.h"
#include "platform/EventMonitors.h"
#include "platform/Panels.h"
#include "platform/Scheduler.h"
#include "platform/SessionState.h"
#include "platform/WindowList.h"
#include "tallomar/core/Config.h"
#include "tallomar/menubar/DebugText.h"
#include "tallomar/menubar/OverlayBarRoot.h"
#include "tallomar/menubar/placement/PillPlacementLogic.h"
#include "tallomar/menubar/placement/PillPlacementState.h"
#include "tallomar/menubar/views/MenuBarView.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tallomar {

namespace logic = PillPlacementLogic;
using platform::Rect;

namespace {

constexpr double attachStrip = MenuBarView::strip;

bool contains(const Rect& rect, const platform::Point& point)
{
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

bool intersects(const Rect& a, const Rect& b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

QString placementName(PillPlacement placement)
{
    switch (placement) {
    case PillPlacement::normal:
        return QStringLiteral("normal");
    case PillPlacement::noSpace:
        return QStringLiteral("noSpace");
    case PillPlacement::interveningIcon:
        return QStringLiteral("interveningIcon");
    case PillPlacement::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString matchText(const ItemMatch& match)
{
    switch (match.kind()) {
    case ItemMatch::Kind::found:
        return QStringLiteral("found") + debugRect(*match.frame());
    case ItemMatch::Kind::missing:
        return QStringLiteral("missing");
    case ItemMatch::Kind::ambiguous:
        break;
    }
    return QStringLiteral("ambiguous");
}

QString modeName(OverlayBarController::Mode mode)
{
    switch (mode) {
    case OverlayBarController::Mode::floating:
        return QStringLiteral("floating");
    case OverlayBarController::Mode::notch:
        return QStringLiteral("notch");
    case OverlayBarController::Mode::hidden:
        break;
    }
    return QStringLiteral("hidden");
}

// The full-screen window in front hides the desktop's panels on the display too, unless the
// window manager keeps one of them in front of it. The pill is a bar of ours, not a panel.
bool fullScreenOverPanels(const std::vector<ListedWindow>& windows, const Rect& screen)
{
    const qint64 own = QCoreApplication::applicationPid();
    const auto panel = std::find_if(windows.begin(), windows.end(), [&](const ListedWindow& window) {
        return window.onScreen && window.layer == platform::WindowList::dockLayer && window.ownerPid != own
            && intersects(window.bounds, screen);
    });
    return logic::fullScreenWindowOn({windows.begin(), panel}, screen);
}

std::optional<double> notchEdge(const platform::Display& display)
{
    if (!display.auxiliaryTopRightArea)
        return std::nullopt;
    return display.auxiliaryTopRightArea->minX();
}

} // namespace

OverlayBarController::OverlayBarController(Services services, QObject* parent)
    : QObject(parent), services_(services), panel_(services.desktop.panels.createPanel()),
      root_(new OverlayBarRoot(services.clock, services.scheduler, services.desktop.reduceMotion, services.assets,
                               services.images))
{
    root_->onTap = [this](platform::PressTime press) {
        if (onClick)
            onClick(press);
    };
    root_->onSecondaryClick = [this] {
        if (onSecondaryClick)
            onSecondaryClick();
    };
    panel_->onMoved = [this] {
        if (onPillMoved)
            onPillMoved();
    };
    panel_->setContent(root_);
    panel_->setLevel(platform::Panel::Level::popUpMenu);
    panel_->setOnAllWorkspaces(true);
    // Over a full-screen window the pill takes the top of the display, where panels were.
    panel_->setIsBar(true);
    panel_->setHasShadow(false);
    panel_->setFrame(Rect{0, 0, 180, 30});
    // Queued, so that a commit has stored the settled display before the pill is drawn.
    connect(&services_.placementState, &PillPlacementState::changed, this, &OverlayBarController::renderPlacement,
            Qt::QueuedConnection);
}

OverlayBarController::~OverlayBarController() = default;

void OverlayBarController::start()
{
    pollTimer_ = services_.scheduler.every(pollSeconds, [this] { evaluate(true); });
    updateReservesSpace();
    updateFullScreenStacking(false);
    watchers_.push_back(connect(&services_.desktop.displays, &platform::Displays::changed, this, [this] {
        updateReservesSpace();
        refreshNativeInputOnActiveScreen();
        // The pill's place comes from the display's frames.
        contentChanged();
    }));
    watchers_.push_back(connect(&services_.desktop.eventMonitors, &platform::EventMonitors::pointerMoved, this,
                                &OverlayBarController::refreshNativeInputOnActiveScreen));
    evaluate(true);
    // Started again after a stop (a logout taken back), the pill returns where it stood.
    renderPlacement();
}

void OverlayBarController::stop()
{
    pollTimer_.reset();
    for (const QMetaObject::Connection& watcher : watchers_)
        disconnect(watcher);
    watchers_.clear();
    setPassThrough(false);
    services_.placementState.deny();
    if (mode_ != Mode::hidden) {
        panel_->orderOut();
        mode_ = Mode::hidden;
    }
    if (configureStatusItem)
        configureStatusItem(true, true, true);
}

void OverlayBarController::evaluate(bool advanceDisplay)
{
    if (menuBarAppearance) {
        const auto scheme = menuBarAppearance();
        if (scheme)
            root_->setColorScheme(*scheme == platform::Appearance::Scheme::dark ? ui::ColorScheme::dark
                                                                                : ui::ColorScheme::light);
    }

    PillPlacementState& state = services_.placementState;
    const std::optional<platform::Display> screen = activeScreen();
    const std::optional<quint32> id = screen ? screen->number : std::nullopt;
    if (!id) {
        if (advanceDisplay)
            state.discardPendingSample();
        state.deny();
        if (advanceDisplay)
            refreshNativeInput(id);
        return;
    }

    const Windows windows = services_.desktop.windowList.windows();
    const Listed listedWindows = listed(windows);
    const auto frames = statusFrames(*screen, listedWindows);
    if (!frames) {
        measuredItem_ = ItemMatch::ambiguous();
        if (advanceDisplay)
            state.discardPendingSample();
        state.judgeWithoutWindowList(state.surfaceCheck(*id, screenSurfaceVisible(*screen, windows)));
        if (advanceDisplay)
            refreshNativeInput(id);
        return;
    }

    const ItemMatch match = matchItem ? matchItem(*frames, screen->frame) : ItemMatch::missing();
    measuredItem_ = match;
    std::optional<double> lastItemMinX;
    if (const auto last = lastItemByDisplay_.constFind(*id); last != lastItemByDisplay_.constEnd())
        lastItemMinX = last->minX();
    const bool barHidden = menuBarHidden(*screen, *frames, *listedWindows);
    const logic::Measurement measured =
        logic::measure(*id, screen->frame, notchEdge(*screen), screen->topSafeAreaInset, *frames, match, lastItemMinX,
                       barHidden, services_.config.showOverlayWhenMenuBarHidden());

    if (advanceDisplay && state.advance(measured.sample, measured.missingItem)) {
        displayNumber_ = id;
        if (match.isFound())
            lastItemByDisplay_[*id] = *match.frame();
        renderPlacement();
    }

    const bool surfaceVisible = screenSurfaceVisible(*screen, windows);
    state.judgeSample(measured.sample.placement, state.surfaceCheck(*id, surfaceVisible));

    if (advanceDisplay) {
        const bool covered = !surfaceVisible && mode_ != Mode::hidden && panel_->isCoveredAmong(*windows);
        coveredSteps_ = covered ? coveredSteps_ + 1 : 0;
        // A question to the window server, asked only of a pill not seen and not listed under
        // windows: a minimized one is unmapped, so a long cover asks nothing at every step.
        restoreIfMinimized(!surfaceVisible && !covered && mode_ != Mode::hidden && panel_->isMinimized());
        const bool overPanels = barHidden && fullScreenOverPanels(*listedWindows, screen->frame);
        if (id == displayNumber_ && overPanels != fullScreenOverPanels_) {
            fullScreenOverPanels_ = overPanels;
            refreshContent();
        }
        updateFullScreenStacking(covered);
    }

    if (services_.config.isFastMode())
        writeDiagnosticIfChanged();
    if (advanceDisplay)
        refreshNativeInput(id);
}

std::optional<platform::Display> OverlayBarController::activeScreen() const
{
    const std::vector<platform::Display> displays = services_.desktop.displays.displays();
    const platform::Point pointer = services_.desktop.displays.pointerLocation();
    for (const platform::Display& display : displays)
        if (contains(display.frame, pointer))
            return display;
    if (auto main = services_.desktop.displays.mainDisplay())
        return main;
    if (!displays.empty())
        return displays.front();
    return std::nullopt;
}

std::optional<platform::Display> OverlayBarController::display() const
{
    if (!displayNumber_)
        return std::nullopt;
    for (const platform::Display& display : services_.desktop.displays.displays())
        if (display.number == displayNumber_)
            return display;
    return std::nullopt;
}

OverlayBarController::Listed OverlayBarController::listed(const Windows& windows)
{
    if (!windows)
        return std::nullopt;
    std::vector<ListedWindow> listed;
    listed.reserve(windows->size());
    for (const platform::WindowList::Window& window : *windows)
        if (window.bounds)
            listed.push_back({window.number, window.ownerPid.value_or(0), window.ownerName, window.layer,
                              *window.bounds, window.isOnScreen, window.isFullScreen});
    return listed;
}

std::optional<std::vector<Rect>> OverlayBarController::statusFrames(const platform::Display& screen,
                                                                     const Listed& windows) const
{
    if (!windows)
        return std::nullopt;
    return logic::statusFrames(*windows, platform::WindowList::dockLayer, screen.frame);
}

bool OverlayBarController::menuBarHidden(const platform::Display& screen, const std::vector<Rect>& frames,
                                         const std::vector<ListedWindow>& windows) const
{
    if (services_.desktop.displays.statusBarThickness() > 0)
        return frames.empty();
    return logic::fullScreenWindowOn(windows, screen.frame);
}

void OverlayBarController::updateReservesSpace()
{
    const auto displays = services_.desktop.displays.displays();
    reservesSpace_ = std::any_of(displays.begin(), displays.end(),
                                 [](const platform::Display& display) { return display.auxiliaryTopRightArea.has_value(); });
}

void OverlayBarController::renderPlacement()
{
    const PillPlacementState& state = services_.placementState;
    const auto& target = state.stabilizer().established.target;
    if (!target)
        return;
    using Surface = PillRenderTarget::Surface;
    setPassThrough(target->surface == Surface::notch && state.placement() == PillPlacement::interveningIcon);
    refreshNativeInputOnActiveScreen();
    if (target->surface == Surface::statusItem || target->surface == Surface::hidden) {
        if (mode_ != Mode::hidden) {
            panel_->orderOut();
            mode_ = Mode::hidden;
        }
        return;
    }
    const Mode old = mode_;
    mode_ = target->surface == Surface::floating ? Mode::floating : Mode::notch;
    refreshContent();
    if (mode_ != old)
        panel_->orderFront();
}

// Not to stay over full screen, the pill lets the window manager put a full-screen window in front
// of it at once, before any sample tells. To stay, it asks to be kept in front; where a full-screen
// window hides the desktop's panels and the window manager keeps it in front of the pill all the
// same, the pill leaves the manager's hands and stands in front of it, counted where the server
// draws it like any other time.
void OverlayBarController::updateFullScreenStacking(bool covered)
{
    using Stacking = platform::Panel::FullScreenStacking;
    Stacking stacking = Stacking::behind;
    // While the session is locked the pill stands over no full-screen window and stays among the
    // windows the window manager keeps, all of which a locker stands in front of.
    if (services_.config.showOverlayWhenMenuBarHidden() && !(fullScreenOverPanels_ && screenLocked())) {
        const bool inFrontOfAll = panel_->fullScreenStacking() == Stacking::inFrontOfAll;
        stacking = fullScreenOverPanels_ && (inFrontOfAll || covered) ? Stacking::inFrontOfAll : Stacking::inFront;
    }
    if (stacking == panel_->fullScreenStacking())
        return;
    panel_->setFullScreenStacking(stacking);
    if (onFullScreenStackingChanged)
        onFullScreenStackingChanged(stacking);
}

bool OverlayBarController::screenLocked() const
{
    return services_.desktop.sessionState.isScreenLocked().value_or(false);
}

// A window manager may minimize the pill, and another program withdraw it. It is asked back at
// once a few times, then ever less often, and the status item stands in while it is away, until
// it is back for a while.
void OverlayBarController::restoreIfMinimized(bool minimized)
{
    minimized_ = minimized;
    if (!minimized) {
        if (restores_ > 0 && ++stepsRestored_ >= PillPlacementStabilizer::samplesToSettle)
            restores_ = 0;
        return;
    }
    stepsRestored_ = 0;
    const double now = services_.clock.monotonicSeconds();
    if (now - lastRestoreAt_ < restoreSpacingSeconds())
        return;
    ++restores_;
    lastRestoreAt_ = now;
    panel_->orderFront();
}

double OverlayBarController::restoreSpacingSeconds() const
{
    if (restores_ < restoresInARow)
        return 0;
    return std::min(firstRestoreSpacingSeconds * std::exp2(restores_ - restoresInARow), longestRestoreSpacingSeconds);
}

void OverlayBarController::contentChanged()
{
    if (std::exchange(contentRefreshPending_, true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        contentRefreshPending_ = false;
        refreshContent();
    }, Qt::QueuedConnection);
}

void OverlayBarController::refreshContent()
{
    const PillPlacementState& state = services_.placementState;
    const std::optional<platform::Display> shown = mode_ == Mode::hidden ? std::nullopt : display();
    if (!shown || !state.currentFrame())
        return;
    const platform::Display& display = *shown;
    const Rect& frame = *state.currentFrame();
    const bool intervening = state.placement() == PillPlacement::interveningIcon;

    double barHeight = display.frame.maxY() - display.visibleFrame.maxY();
    if (!(barHeight > 0))
        barHeight = services_.desktop.displays.statusBarThickness();
    double anchorX = frame.minX();
    if (!intervening && display.auxiliaryTopRightArea)
        anchorX = display.auxiliaryTopRightArea->minX();

    PresentationInputs inputs = presentationInputs ? presentationInputs() : PresentationInputs{};
    inputs.placement = state.placement();
    inputs.imageSize.reset();
    root_->state = PillState::make(inputs, services_.currentZone());
    root_->notchHeight = mode_ == Mode::notch ? std::optional(display.topSafeAreaInset) : std::nullopt;
    root_->floatingHeight = std::max(barHeight, 30.0);
    root_->attached = !intervening;
    const bool hasMenuBar = services_.desktop.displays.statusBarThickness() > 0;
    root_->drawsBar = !hasMenuBar;
    root_->render();

    const QSizeF size = root_->fittingSize();
    if (size.width() <= 1)
        return;
    // A menu bar is the pill's own strip, and so is the top of a display whose panels a
    // full-screen window hides; a desktop's panels are not ours to cover.
    const Rect& area =
        mode_ == Mode::notch || hasMenuBar || fullScreenOverPanels_ ? display.frame : display.visibleFrame;
    const double x = mode_ == Mode::notch ? anchorX - (root_->attached ? attachStrip : 0)
                                          : area.minX() + area.width / 2 - size.width() / 2;
    panel_->setFrame(Rect{x, area.maxY() - size.height(), size.width(), size.height()});
}

void OverlayBarController::refreshNativeInputOnActiveScreen()
{
    const auto screen = activeScreen();
    refreshNativeInput(screen ? screen->number : std::nullopt);
}

void OverlayBarController::refreshNativeInput(std::optional<quint32> displayID)
{
    using Surface = PillRenderTarget::Surface;
    const PillPlacementState& state = services_.placementState;
    const auto& target = state.stabilizer().established.target;
    bool drawsPill = true;
    bool acceptsInput = true;
    if (target && displayID) {
        const bool other = target->displayID != *displayID;
        drawsPill = other || target->surface == Surface::statusItem;
        if (target->surface == Surface::notch)
            acceptsInput = other || state.placement() == PillPlacement::interveningIcon;
    }
    if (configureStatusItem)
        configureStatusItem(drawsPill, acceptsInput, reservesSpace_);
}

bool OverlayBarController::screenSurfaceVisible(const platform::Display& screen, const Windows& windows) const
{
    // Drawn on another display, the pill is not where the user works.
    if (mode_ == Mode::hidden || screen.number != displayNumber_)
        return false;
    // Asked of the desktop each step: the panel may have been covered or left behind since.
    if (!panel_->isVisible() || !panel_->isOnActiveWorkspace())
        return false;
    const std::optional<platform::Rect> shown =
        windows ? panel_->uncoveredFrameAmong(*windows)
                : (panel_->isUncovered() ? std::optional(panel_->mappedFrame()) : std::nullopt);
    return shown && intersects(screen.frame, *shown);
}

// A cover that outlasts the settling of a placement is no window passing by; a pill that is
// minimized again and again is left to the status item while it waits to be asked back.
bool OverlayBarController::showsPill() const
{
    return mode_ != Mode::hidden && coveredSteps_ < PillPlacementStabilizer::samplesToSettle
        && !(minimized_ && restores_ >= restoresInARow);
}

void OverlayBarController::setPassThrough(bool on)
{
    if (!on) {
        modifierTimer_.reset();
        panel_->setIgnoresMouseEvents(false);
        return;
    }
    if (modifierTimer_)
        return;
    followModifierKeys();
    modifierTimer_ = services_.scheduler.every(passThroughPollSeconds, [this] { followModifierKeys(); });
}

void OverlayBarController::followModifierKeys()
{
    panel_->setIgnoresMouseEvents(services_.desktop.eventMonitors.modifiersHeld().command);
}

double OverlayBarController::pillVisibleWidth(const Rect& pill) const
{
    const double strip = services_.placementState.placement() == PillPlacement::interveningIcon ? 0 : attachStrip;
    return std::max(0.0, pill.width - strip);
}

// Where the pill really is: the window manager may have put it elsewhere than asked.
Rect OverlayBarController::anchorScreenRect() const
{
    const Rect frame = panel_->mappedFrame();
    const std::optional<platform::Display> shown = mode_ == Mode::notch ? display() : std::nullopt;
    if (!shown)
        return frame;
    const double strip = services_.placementState.placement() == PillPlacement::interveningIcon ? 0 : attachStrip;
    const double inset = shown->topSafeAreaInset;
    return Rect{frame.minX() + strip, shown->frame.maxY() - inset, pillVisibleWidth(frame), inset};
}

QString OverlayBarController::diagnostic() const
{
    return QStringLiteral("state=%1 eligible=%2 ítem=%3 píldora=%4 rect=%5")
        .arg(placementName(services_.placementState.placement()),
             services_.placementState.eligible() ? QStringLiteral("true") : QStringLiteral("false"),
             matchText(measuredItem_), modeName(mode_), debugRect(anchorScreenRect()));
}

void OverlayBarController::writeDiagnosticIfChanged()
{
    QString line = diagnostic();
    if (line == lastDiagnostic_)
        return;
    lastDiagnostic_ = line;
    std::fprintf(stderr, "[píldora] %s\n", line.toUtf8().constData());
}

SpaceGuideMeasurement OverlayBarController::guideMeasurement(quint32 displayID) const
{
    for (const platform::Display& display : services_.desktop.displays.displays()) {
        if (display.number != displayID)
            continue;
        const auto frames = statusFrames(display, listed(services_.desktop.windowList.windows()));
        if (!frames)
            continue;
        const ItemMatch match = matchItem ? matchItem(*frames, display.frame) : ItemMatch::ambiguous();
        return SpaceGuideMeasurement::evaluate(displayID, displayID, *frames, match, notchEdge(display), display.frame);
    }
    return SpaceGuideMeasurement::unknown();
}

} // namespace tallomar
