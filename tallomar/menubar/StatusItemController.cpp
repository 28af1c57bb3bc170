#include "tallomar/menubar/StatusItemController.h"

#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Displays.h"
#include "platform/EventMonitors.h"
#include "platform/MenuPresenter.h"
#include "platform/ReduceMotion.h"
#include "platform/Scheduler.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/core/Theme.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/engine/EarningsStore.h"
#include "tallomar/engine/EventTracker.h"
#include "tallomar/menubar/CurrentPresentationInputs.h"
#include "tallomar/menubar/DebugText.h"
#include "tallomar/menubar/DropdownPanel.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/menubar/StatusItemFace.h"
#include "tallomar/menubar/model/ContextMenuModel.h"
#include "tallomar/menubar/model/PauseMenu.h"
#include "tallomar/menubar/placement/PillPlacementLogic.h"
#include "tallomar/menubar/placement/PillPlacementState.h"
#include "tallomar/menubar/views/MenuBarView.h"
#include "ui/Host.h"
#include "ui/Layout.h"

#include <QPointer>
#include <cmath>
#include <utility>

namespace tallomar {
namespace {

// Stands in the dropdown until its content exists.
ui::View placeholder()
{
    return ui::fill(ui::Paint(Theme::card())).frame(360, 120);
}

std::string stateLabel(const BarState& state)
{
    switch (state.kind()) {
    case BarState::Kind::sponsor:
        return "sponsor:" + state.asSponsor()->ad.id.toStdString();
    case BarState::Kind::noActivity:
        return "no_activity:" + rawValue(state.asNoActivity()->reason).toStdString();
    case BarState::Kind::snoozed:
        return "snoozed";
    case BarState::Kind::capped:
        return "capped";
    case BarState::Kind::signedOut:
        return "signed_out";
    case BarState::Kind::noSponsors:
        return "no_sponsors";
    case BarState::Kind::connecting:
        return "connecting";
    case BarState::Kind::offline:
        return "offline";
    case BarState::Kind::sharing:
        return "sharing";
    }
    return {};
}

// Ids of the context menu's rows; the pause durations sit under their own prefix.
const QString resumeRow = QStringLiteral("resume");
const QString pauseRow = QStringLiteral("pause");
const QString pauseOptionPrefix = QStringLiteral("pause.");
const QString settingsRow = QStringLiteral("settings");
const QString updatesRow = QStringLiteral("checkForUpdates");
const QString quitRow = QStringLiteral("quit");

} // namespace

StatusItemController::StatusItemController(Services services, QObject* parent)
    : QObject(parent),
      item_(services.desktop.statusItem),
      desktop_(services.desktop),
      clock_(services.clock),
      scheduler_(services.scheduler),
      device_(services.device),
      engine_(services.engine),
      auth_(services.auth),
      placementState_(services.placementState),
      earnings_(services.earnings),
      events_(services.events),
      assets_(services.assets),
      images_(services.images),
      currentZone_(std::move(services.currentZone)),
      prefetch_([images = services.images](const QUrl& url) {
          if (images)
              images->load(url);
      })
{
    item_.setVisible(true);
    item_.onClick = [this](platform::StatusItem::Click click, std::optional<platform::PressTime> press) {
        buttonClicked(click, press);
    };
    item_.onMenuChoice = [this](const QString& chosen) { runMenuChoice(chosen, pauseMenu()); };
    // Ahead of the dropdown's own reading: an icon gone by then must not be sought where it was.
    connect(&desktop_.displays, &platform::Displays::changed, this, [this] { followButton(item_.buttonFrame()); });
    // Before the dropdown's own watch, which may tell that the same press closed it.
    connect(&desktop_.eventMonitors, &platform::EventMonitors::mouseDownOutside, this,
            &StatusItemController::pressedOutside);
    show(PillState::preparing());
    resizeToFit();

    auto* content = new ui::Host(services.clock, services.scheduler, desktop_.reduceMotion);
    content->setBody([](ui::Context&) { return placeholder(); });
    panel_ = std::make_unique<DropdownPanel>(desktop_.panels, desktop_.displays, desktop_.eventMonitors, content);
    connect(panel_.get(), &DropdownPanel::closedByPress, this, &StatusItemController::panelClosedByPress);
    item_.onFrameChanged = [this] { followButton(item_.buttonFrame()); };

    // Queued: many changes in one turn draw once the new values are all stored.
    const auto later = Qt::QueuedConnection;
    connect(&engine_, &AdEngine::changed, this, &StatusItemController::render, later);
    connect(&auth_, &AuthStore::changed, this, &StatusItemController::render, later);
    connect(&placementState_, &PillPlacementState::changed, this, &StatusItemController::render, later);
    connect(&desktop_.appearance, &platform::Appearance::changed, this, &StatusItemController::render, later);
    connect(&engine_, &AdEngine::changed, this, [this] { prefetch_.see(engine_.state()); });
}

StatusItemController::~StatusItemController()
{
    item_.onClick = nullptr;
    item_.onMenuChoice = nullptr;
    item_.onFrameChanged = nullptr;
}

ItemMatch StatusItemController::matchItem(const std::vector<platform::Rect>& frames, const platform::Rect& screen)
{
    const std::optional<platform::Rect> window = item_.buttonFrame();
    // Asked at every sampling step: a tray that moved its icon tells no one else.
    followButton(window);
    if (!item_.isVisible() || !window)
        return ItemMatch::missing();
    return PillPlacementLogic::matchItem(frames, window->width, {screen});
}

void StatusItemController::configure(bool drawsPill, bool acceptsInput, bool reservesSpace)
{
    acceptsInput_ = acceptsInput;
    reservesSpace_ = reservesSpace;
    const bool draws = drawsPill && reservesSpace;
    if (draws == drawsPill_) {
        resizeToFit();
    } else {
        drawsPill_ = draws;
        render();
    }
    applyInput();
}

void StatusItemController::setOverlayDrawsPill(bool draws)
{
    if (draws == overlayDrawsPill_)
        return;
    overlayDrawsPill_ = draws;
    render();
    applyInput();
}

QString StatusItemController::debugItem() const
{
    return QStringLiteral("len=%1 visible=%2 ventana=%3")
        .arg(debugNumber(item_.length()), item_.isVisible() ? QStringLiteral("true") : QStringLiteral("false"),
             debugRect(item_.buttonFrame().value_or(platform::Rect{})));
}

void StatusItemController::render()
{
    show(PillState::make(currentPresentationInputs(device_, auth_, engine_, placementState_), currentZone_()));
    resizeToFit();
}

void StatusItemController::show(const PillState& state)
{
    if (!showsPill()) {
        item_.setImage({});
        return;
    }
    // Read by a tray only while the item shows: not built on every tick while the pill floats.
    item_.setMenu(contextMenuRows(pauseMenu()));
    // A tray item is a small square without a bar around it: the face stands for the pill.
    if (desktop_.displays.statusBarThickness() <= 0)
        return item_.setImage(statusItemImage(statusItemFace(state)));
    const bool dark = desktop_.appearance.menuBarScheme() == platform::Appearance::Scheme::dark;
    item_.setImage(pillImage(state, dark ? ui::ColorScheme::dark : ui::ColorScheme::light));
}

QImage StatusItemController::pillImage(const PillState& state, ui::ColorScheme scheme) const
{
    const MenuBarView view{.state = state,
                           .height = pillHeight_,
                           .attached = false,
                           .hasNotch = true,
                           .assets = assets_,
                           .images = images_};
    // A still picture, evaluated once at the density it is drawn at: nothing keeps moving.
    constexpr double density = 2;
    ui::Store store;
    store.beginPass();
    ui::Context context(store, clock_.monotonicSeconds(),
                        ui::Environment{.colorScheme = scheme, .displayScale = density,
                                        .reduceMotion = desktop_.reduceMotion.isOn()});
    const ui::View pill = view.body(context);
    store.endPass();
    return ui::render(pill, QSizeF(MenuBarView::pillWidth, std::ceil(pillHeight_)), density);
}

void StatusItemController::resizeToFit()
{
    const std::optional<platform::Rect> button = item_.buttonFrame();
    if (button && button->height > 1 && std::abs(button->height - pillHeight_) > 0.5) {
        pillHeight_ = button->height;
        return render();
    }
    const double wanted = takesRoom() ? itemLength : 0;
    if (std::abs(item_.length() - wanted) > 0.5)
        item_.setLength(wanted);
}

void StatusItemController::applyInput()
{
    if (item_.isEnabled() != takesInput())
        item_.setEnabled(takesInput());
}

void StatusItemController::buttonClicked(platform::StatusItem::Click click, std::optional<platform::PressTime> press)
{
    if (!takesInput())
        return;
    if (click == platform::StatusItem::Click::right) {
        if (onSecondaryClick)
            onSecondaryClick();
        return;
    }
    // A tray that does not say where its icon stands: the pointer is on it. A point's worth
    // of anchor, so that it falls on a display.
    const platform::Point pointer = desktop_.displays.pointerLocation();
    presentPanel(item_.buttonFrame().value_or(platform::Rect{pointer.x, pointer.y, 1, 1}), QStringLiteral("menubar"),
                 press);
}

void StatusItemController::pressedOutside()
{
    closingPress_.reset();
}

void StatusItemController::panelClosedByPress(platform::PressTime at)
{
    closingPress_ = ClosingPress{at, clock_.monotonicSeconds(), desktop_.displays.pointerLocation()};
}

// The press outside that closed the dropdown just before is this click's: the same press where
// the click tells its time (one on the pill or the icon taken for a press outside), else one heard
// within a second where the pointer is now (a tray that is another program's window).
bool StatusItemController::isClickOfTheClosingPress(std::optional<platform::PressTime> press)
{
    const std::optional<ClosingPress> closing = std::exchange(closingPress_, std::nullopt);
    if (!closing)
        return false;
    if (press)
        return closing->at == *press;
    const platform::Point pointer = desktop_.displays.pointerLocation();
    return clock_.monotonicSeconds() - closing->heardAt <= pressToClickSeconds
        && std::hypot(pointer.x - closing->pointer.x, pointer.y - closing->pointer.y) <= pressToClickTravel;
}

void StatusItemController::presentPanel(const platform::Rect& anchor, const QString& surface,
                                        std::optional<platform::PressTime> press)
{
    if (isClickOfTheClosingPress(press))
        return;
    if (panel_->isOpen())
        return panel_->dismiss();
    trackBarClick(surface);
    // Opened from the item it follows the item, from a pill the pill.
    panelOnItem_ = surface == QLatin1String("menubar");
    itemReturn_.reset();
    // What it opened below: an icon that goes from there takes the anchor with it.
    if (panelOnItem_)
        lastButtonFrame_ = item_.buttonFrame();
    panel_->present(anchor, panelOnItem_ ? itemAnchor() : notchAnchor, press);
    earnings_.refreshFromServer();
}

void StatusItemController::trackBarClick(const QString& surface)
{
    const BarState& state = engine_.state();
    nlohmann::json properties{{"state", stateLabel(state)}, {"surface", surface.toStdString()}};
    if (const BarState::Sponsor* sponsor = state.asSponsor()) {
        properties["ad_id"] = sponsor->ad.id.toStdString();
        properties["sponsor_name"] = sponsor->ad.sponsorName.toStdString();
    }
    events_.track(EventName::bar_click, properties);
}

void StatusItemController::showPanel(int attempt)
{
    if (panel_->isOpen())
        return;
    itemReturn_.reset();
    if (const auto anchor = notchAnchor ? notchAnchor() : std::nullopt) {
        panelOnItem_ = false;
        return panel_->present(*anchor, notchAnchor);
    }
    // The item's own window is the fallback only once the overlay had time to settle.
    if (attempt >= firstItemAnchorAttempt) {
        if (const auto button = buttonOnMenuBar()) {
            panelOnItem_ = true;
            lastButtonFrame_ = button;
            return panel_->present(*button, itemAnchor());
        }
        if (attempt >= lastPanelAttempt)
            return;
    }
    QPointer<StatusItemController> self(this);
    panelRetry_ = scheduler_.after(panelRetrySeconds, [self, attempt] {
        if (self)
            self->showPanel(attempt + 1);
    });
}

void StatusItemController::followButton(const std::optional<platform::Rect>& frame)
{
    if (frame == lastButtonFrame_)
        return;
    lastButtonFrame_ = frame;
    if (!frame && panelOnItem_ && panel_->isOpen()) {
        itemReturn_.reset();
        // The pill that shows again in the icon's place (the window over it went, say).
        if (followPill())
            return;
        panel_->anchorLost();
        QPointer<StatusItemController> self(this);
        itemReturn_ = scheduler_.after(itemReturnSeconds, [self] {
            if (self)
                self->itemStayedAway();
        });
        return;
    }
    itemReturn_.reset();
    panel_->anchorMoved();
}

// The tray is gone: the dropdown goes where the application shows itself now, the pill, as a
// menu whose button moved. With nothing of ours on screen it has nothing to hang from.
void StatusItemController::itemStayedAway()
{
    if (!panelOnItem_ || !panel_->isOpen())
        return;
    if (const auto frame = item_.buttonFrame())
        return followButton(frame);
    if (!followPill())
        panel_->dismiss();
}

bool StatusItemController::followPill()
{
    const std::optional<platform::Rect> pill = notchAnchor ? notchAnchor() : std::nullopt;
    if (!pill)
        return false;
    panelOnItem_ = false;
    panel_->follow(*pill, notchAnchor);
    return true;
}

DropdownPanel::AnchorSource StatusItemController::itemAnchor() const
{
    return [this] { return item_.buttonFrame(); };
}

std::optional<platform::Rect> StatusItemController::buttonOnMenuBar() const
{
    const std::optional<platform::Rect> button = item_.buttonFrame();
    if (!button)
        return std::nullopt;
    std::vector<platform::Rect> screens;
    for (const platform::Display& display : desktop_.displays.displays())
        screens.push_back(display.frame);
    return PillPlacementLogic::isOnMenuBar(*button, screens) ? button : std::nullopt;
}

ClosureMenu StatusItemController::pauseMenu() const
{
    return PauseMenu::make(engine_, clock_, currentZone_());
}

std::vector<platform::MenuItem> StatusItemController::contextMenuRows(const ClosureMenu& pauseMenu) const
{
    std::vector<platform::MenuItem> rows;
    for (const MenuEntry entry :
         ContextMenuModel::make(currentPresentationInputs(device_, auth_, engine_, placementState_))) {
        switch (entry) {
        case MenuEntry::resume:
            rows.push_back({.id = resumeRow, .title = QStringLiteral("Reanudar")});
            break;
        case MenuEntry::pause:
            rows.push_back(
                {.id = pauseRow, .title = QStringLiteral("Pausar"), .submenu = pauseMenu.rows(pauseOptionPrefix)});
            break;
        case MenuEntry::separator:
            rows.push_back(platform::MenuItem::separator());
            break;
        case MenuEntry::settings:
            rows.push_back({.id = settingsRow, .title = QStringLiteral("Ajustes…")});
            break;
        case MenuEntry::checkForUpdates:
            rows.push_back({.id = updatesRow, .title = QStringLiteral("Buscar actualizaciones…")});
            break;
        case MenuEntry::quit:
            rows.push_back(
                {.id = quitRow, .title = QStringLiteral("Apagar tallomar"), .keyEquivalent = QStringLiteral("q")});
            break;
        }
    }
    return rows;
}

void StatusItemController::showContextMenu()
{
    const ClosureMenu pauseMenu = this->pauseMenu();
    // The menu waits for the user; the controller may be gone when it returns.
    QPointer<StatusItemController> self(this);
    QPointer<AdEngine> engine(&engine_);
    const std::optional<QString> chosen = desktop_.menus.popUp(contextMenuRows(pauseMenu), std::nullopt);
    if (!chosen)
        return;
    if (self)
        return self->runMenuChoice(*chosen, pauseMenu);
    // Gone while the menu was open: only the engine's rows still mean something.
    if (*chosen == resumeRow && engine)
        engine->resume();
    else
        pauseMenu.fire(*chosen, pauseOptionPrefix);
}

void StatusItemController::runMenuChoice(const QString& chosen, const ClosureMenu& pauseMenu)
{
    if (pauseMenu.fire(chosen, pauseOptionPrefix))
        return;
    if (chosen == resumeRow)
        engine_.resume();
    else if (chosen == settingsRow)
        onSettings();
    else if (chosen == updatesRow)
        onCheckForUpdates();
    else if (chosen == quitRow)
        onDisable();
}

} // namespace tallomar
