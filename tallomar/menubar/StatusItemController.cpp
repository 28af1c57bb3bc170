#include "tallomar/menubar/StatusItemController.h"

#include "platform/Appearance.h"
#include "platform/Displays.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/menubar/CurrentPresentationInputs.h"
#include "tallomar/menubar/DebugText.h"
#include "tallomar/menubar/DropdownPanel.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/menubar/StatusItemFace.h"
#include "tallomar/menubar/placement/PillPlacementLogic.h"
#include "tallomar/menubar/placement/PillPlacementState.h"
#include "tallomar/menubar/views/MenuBarView.h"
#include "tallomar/shell/Theme.h"
#include "ui/Host.h"

#include <cmath>

namespace tallomar {
namespace {

// Stands in the dropdown until its content exists.
ui::View placeholder()
{
    return ui::fill(ui::Paint(Theme::card())).frame(360, 120);
}

} // namespace

StatusItemController::StatusItemController(Services services, QObject* parent)
    : QObject(parent),
      item_(services.desktop.statusItem),
      desktop_(services.desktop),
      device_(services.device),
      engine_(services.engine),
      auth_(services.auth),
      placementState_(services.placementState),
      assets_(services.assets),
      images_(services.images),
      currentZone_(std::move(services.currentZone)),
      pillHost_(std::make_unique<ui::Host>(services.clock, services.scheduler, services.desktop.reduceMotion)),
      prefetch_([images = services.images](const QUrl& url) {
          if (images)
              images->load(url);
      })
{
    pillHost_->setAttribute(Qt::WA_TranslucentBackground);
    item_.setVisible(true);
    item_.onClick = [this](platform::StatusItem::Click click) { buttonClicked(click); };
    show(PillState::preparing());
    resizeToFit();

    auto* content = new ui::Host(services.clock, services.scheduler, desktop_.reduceMotion);
    content->setBody([](ui::Context&) { return placeholder(); });
    panel_ = std::make_unique<DropdownPanel>(desktop_.panels, desktop_.displays, desktop_.eventMonitors, content);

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
}

ItemMatch StatusItemController::matchItem(const std::vector<platform::Rect>& frames,
                                          const platform::Rect& screen) const
{
    const std::optional<platform::Rect> window = item_.buttonFrame();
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
    const bool dark = desktop_.appearance.menuBarScheme() == platform::Appearance::Scheme::dark;
    const ui::ColorScheme scheme = dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
    // A tray item is a small square without a bar around it: the face stands for the pill.
    if (desktop_.displays.statusBarThickness() > 0)
        item_.setImage(pillImage(state, scheme));
    else
        item_.setImage(statusItemImage(statusItemFace(state), pillHeight_, MenuBarView::barInk(scheme)));
}

QImage StatusItemController::pillImage(const PillState& state, ui::ColorScheme scheme)
{
    pillHost_->setColorScheme(scheme);
    const MenuBarView view{.state = state,
                           .height = pillHeight_,
                           .attached = false,
                           .hasNotch = true,
                           .assets = assets_,
                           .images = images_};
    pillHost_->setBody([view](ui::Context& context) { return view.body(context); });
    pillHost_->resize(QSize(int(MenuBarView::pillWidth), int(std::ceil(pillHeight_))));
    constexpr double density = 2;
    QImage image(pillHost_->size() * density, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(density);
    image.fill(Qt::transparent);
    pillHost_->render(&image, {}, {}, QWidget::DrawChildren);
    // A still picture: nothing is to keep moving off screen.
    pillHost_->setBody({});
    return image;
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

void StatusItemController::buttonClicked(platform::StatusItem::Click click)
{
    if (!takesInput())
        return;
    if (click == platform::StatusItem::Click::right) {
        if (onSecondaryClick)
            onSecondaryClick();
        return;
    }
    if (panel_->isOpen())
        return panel_->dismiss();
    // A tray that does not say where its icon stands: the pointer is on it. A point's worth
    // of anchor, so that it falls on a display.
    const platform::Point pointer = desktop_.displays.pointerLocation();
    panel_->present(item_.buttonFrame().value_or(platform::Rect{pointer.x, pointer.y, 1, 1}));
}

} // namespace tallomar
