#include "tallomar/menubar/DropdownPanel.h"

#include "platform/Displays.h"
#include "platform/EventMonitors.h"
#include "platform/Panels.h"
#include "ui/Host.h"

#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tallomar {
namespace {

bool intersects(const platform::Rect& a, const platform::Rect& b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

} // namespace

DropdownPanel::DropdownPanel(platform::Panels& panels, const platform::Displays& displays,
                             platform::EventMonitors& monitors, ui::Host* content, QObject* parent)
    : QObject(parent), panel_(panels.createPanel()), displays_(displays), monitors_(monitors), content_(content)
{
    panel_->setLevel(platform::Panel::Level::popUpMenu);
    panel_->setOnAllWorkspaces(true);
    panel_->setHasShadow(true);
    panel_->setContent(content_);
    content_->installEventFilter(this);
    content_->onFittingSizeChanged = [this](QSizeF) { holdEdge(); };
    // A resolution or a panel that changed moves the anchor or the room around it.
    connect(&displays_, &platform::Displays::changed, this, &DropdownPanel::anchorMoved);
}

DropdownPanel::~DropdownPanel()
{
    stopWatching();
    content_->onFittingSizeChanged = nullptr;
}

platform::Rect DropdownPanel::frameFor(const platform::Rect& anchor, QSizeF size,
                                      const std::optional<platform::Rect>& visible)
{
    double x = anchor.minX() + anchor.width / 2 - size.width() / 2;
    const double below = anchor.minY() - gap - size.height();
    if (!visible)
        return {x, below, size.width(), size.height()};
    if (x <= visible->minX() + screenMargin)
        x = visible->minX() + screenMargin;
    // Wider than the room: the right-hand bound wins.
    if (x > visible->maxX() - size.width() - screenMargin)
        x = visible->maxX() - size.width() - screenMargin;
    // Above an icon low in a bottom panel, the panel's strip is left free.
    const double above = std::max(anchor.maxY() + gap, visible->minY());
    double y = below;
    if (y < visible->minY()) {
        const double roomBelow = anchor.minY() - gap - visible->minY();
        const double roomAbove = visible->maxY() - above;
        if (above + size.height() <= visible->maxY())
            y = above;
        else if (roomAbove > roomBelow)
            y = visible->maxY() - size.height();
    }
    return {x, y, size.width(), size.height()};
}

void DropdownPanel::present(const platform::Rect& anchor, AnchorSource source,
                            std::optional<platform::PressTime> openingPress)
{
    Q_EMIT willPresent();

    anchor_ = anchor;
    anchorSource_ = std::move(source);
    openingPress_ = openingPress;
    mainTop_ = mainTop();
    outOfSight_ = false;
    place(content_->fittingSize());
    panel_->orderFront();
    // The server gives the keys only to a window on screen: taken once it is exposed.
    if (QWindow* window = content_->window()->windowHandle())
        window->installEventFilter(this);
    content_->setFocus();
    watchForDismissal();
}

void DropdownPanel::anchorMoved()
{
    if (!isOpen())
        return;
    const auto now = anchorSource_ ? anchorSource_() : std::nullopt;
    // Where a lost anchor stood says nothing of where it comes back.
    if (!now && outOfSight_)
        return;
    const std::optional<double> top = mainTop();
    if (now)
        anchor_ = *now;
    // One nobody can tell of stays where it stood on the screen: y counts from the main
    // display's bottom, which a change of resolution moves.
    else if (top && mainTop_)
        anchor_.y += *top - *mainTop_;
    mainTop_ = top;
    replace();
}

std::optional<double> DropdownPanel::mainTop() const
{
    const std::optional<platform::Display> main = displays_.mainDisplay();
    return main ? std::optional(main->frame.maxY()) : std::nullopt;
}

void DropdownPanel::anchorLost()
{
    if (!isOpen() || outOfSight_)
        return;
    outOfSight_ = true;
    panel_->orderOut();
}

void DropdownPanel::follow(const platform::Rect& anchor, AnchorSource source)
{
    if (!isOpen())
        return;
    anchor_ = anchor;
    anchorSource_ = std::move(source);
    mainTop_ = mainTop();
    replace();
}

void DropdownPanel::replace()
{
    const platform::Rect frame = panel_->frame();
    place(QSizeF(frame.width, frame.height));
    // The keys are taken again once the server shows it.
    if (std::exchange(outOfSight_, false))
        panel_->orderFront();
}

void DropdownPanel::place(QSizeF size)
{
    std::optional<platform::Display> display;
    for (const platform::Display& candidate : displays_.displays())
        if (intersects(candidate.frame, anchor_)) {
            display = candidate;
            break;
        }
    if (!display)
        display = displays_.mainDisplay();

    const platform::Rect frame = frameFor(anchor_, size, display ? std::optional(display->visibleFrame) : std::nullopt);
    anchorTop_.reset();
    anchorBottom_.reset();
    if (frame.minY() >= anchor_.maxY())
        anchorBottom_ = frame.minY();
    else
        anchorTop_ = frame.maxY();
    if (frame != panel_->frame())
        panel_->setFrame(frame);
}

void DropdownPanel::dismiss()
{
    stopWatching();
    panel_->orderOut();
    anchorTop_.reset();
    anchorBottom_.reset();
    anchorSource_ = nullptr;
    openingPress_.reset();
    outOfSight_ = false;
}

void DropdownPanel::standLikeThePill(platform::Panel::FullScreenStacking pill)
{
    using Stacking = platform::Panel::FullScreenStacking;
    panel_->setFullScreenStacking(pill == Stacking::inFrontOfAll ? Stacking::inFrontOfAll : Stacking::inFront);
}

// Grows and shrinks away from the anchor, keeping its width; a content of no height yet, or a
// change of half a point or less, leaves the frame as it is.
void DropdownPanel::holdEdge()
{
    if (!isOpen() || !panel_->isVisible())
        return;
    const platform::Rect frame = panel_->frame();
    const double height = content_->fittingSize().height();
    if (height <= 1 || std::abs(frame.height - height) <= 0.5)
        return;
    const double y = anchorTop_ ? *anchorTop_ - height : *anchorBottom_;
    panel_->setFrame({frame.x, y, frame.width, height});
}

void DropdownPanel::watchForDismissal()
{
    stopWatching();
    clickMonitor_ =
        connect(&monitors_, &platform::EventMonitors::mouseDownOutside, this, &DropdownPanel::pressedOutside);
    resignObserver_ =
        connect(&monitors_, &platform::EventMonitors::otherApplicationActivated, this, &DropdownPanel::dismiss);
}

void DropdownPanel::stopWatching()
{
    disconnect(clickMonitor_);
    disconnect(resignObserver_);
}

// Presses are told apart from the application's own input, on a connection of their own: the
// press of the click that opened the panel, or one before it, may be told only after the click.
void DropdownPanel::pressedOutside(platform::PressTime at)
{
    if (openingPress_ && !platform::pressedBefore(*openingPress_, at))
        return;
    dismiss();
    Q_EMIT closedByPress(at);
}

bool DropdownPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && isOpen() && !outOfSight_ && watched == content_->window()->windowHandle()) {
        panel_->takeKeyboardFocus();
        return false;
    }
    if (watched == content_ && event->type() == QEvent::KeyPress && isOpen()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tallomar
