/*
 * Turns a view body into pixels and routes input back to it. An evaluation runs the body into
 * root_, lays that out as placed_ and asks for a repaint of what differs from the tree before.
 * Painting, hit testing, tooltips and keyboard focus then read placed_ alone. Because each layout
 * replaces that tree, pressed_ and focused_ hold identities, not pointers, and are looked up when
 * needed. Refreshes and frame timers meet in one posted event, guarded by evaluationPending_.
 */
#include "ui/Host.h"

#include "ui/Damage.h"
#include "ui/HostAccessible.h"
#include "ui/Layout.h"
#include "ui/Node.h"

#include "platform/Clock.h"
#include "platform/ReduceMotion.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

const QEvent::Type evaluateEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

Host::Host(const platform::Clock& clock, platform::Scheduler& scheduler, const platform::ReduceMotion& reduceMotion,
           QWidget* parent)
    : QWidget(parent), clock_(clock), scheduler_(scheduler), reduceMotion_(reduceMotion)
{
    setFocusPolicy(Qt::StrongFocus);
    HostAccessible::install();
    evaluate();
}

void Host::setBody(Body body)
{
    body_ = std::move(body);
    evaluate();
}

void Host::refresh()
{
    // The flag stays set until an evaluation runs or the posted event is dropped, so ten calls in
    // a row post one event.
    if (evaluationPending_)
        return;
    evaluationPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(evaluateEvent));
}

void Host::setColorScheme(ColorScheme scheme)
{
    if (scheme == colorScheme_)
        return;
    colorScheme_ = scheme;
    refresh();
}

QSize Host::sizeHint() const
{
    return QSize(int(std::ceil(fitting_.width())), int(std::ceil(fitting_.height())));
}

void Host::evaluate()
{
    evaluationPending_ = false;
    // The last placed tree points into the last root's nodes.
    const View previousRoot = root_;
    const Placed previous = std::move(placed_);
    store_.beginPass();
    const Environment environment{colorScheme_, devicePixelRatioF(), layoutDirection(), reduceMotion_.isOn()};
    Context context(store_, clock_.monotonicSeconds(), environment);
    root_ = body_ ? body_(context) : View();
    store_.endPass();

    // The layout learns of the pressed button only while the pointer is over it; dragged off, the
    // button is laid out as if not pressed.
    Layout layout(pressedInside_ ? pressed_ : QString());
    const QSizeF ideal = layout.size(root_, Proposal::ideal());
    // The comparison is with the last reported size, so small steps add up: from 100, a width of
    // 100.4 is passed over, but 100.6 after it is reported.
    if (std::abs(ideal.width() - fitting_.width()) > 0.5 || std::abs(ideal.height() - fitting_.height()) > 0.5) {
        fitting_ = ideal;
        updateGeometry();
        if (onFittingSizeChanged)
            onFittingSizeChanged(fitting_);
    }
    // Placed after the callback, which may have resized the widget, so size() is read only now.
    // The tree gets the widget's size, not its ideal one.
    placed_ = layout.place(root_, QRectF(QPointF(), QSizeF(size())));
    updateChanged(previous);
    if (auto next = context.nextFrame())
        requestFrame(*next);
}

void Host::updateChanged(const Placed& previous)
{
    // Without an earlier tree, or with another outer rectangle, there is nothing useful to
    // compare, so everything is repainted.
    if (!previous.node || previous.rect != placed_.rect)
        return update();
    QRegion damage = damageBetween(previous, placed_);
    // paintEvent draws the focus ring outside the tree's own painting, so its old and new places
    // are added here; otherwise a button that moves would leave its ring behind.
    for (const Placed* tree : {&previous, static_cast<const Placed*>(&placed_)})
        if (const Placed* focused = hasFocus() && !focused_.isEmpty() ? tree->find(focused_) : nullptr)
            damage += focusRing(*focused).toAlignedRect();
    // Each area is painted on its own; a few large ones cost less than many small ones.
    constexpr int mostAreas = 8;
    if (damage.rectCount() > mostAreas)
        damage = damage.boundingRect();
    if (!damage.isEmpty())
        update(damage);
}

void Host::relayout()
{
    Layout layout(pressedInside_ ? pressed_ : QString());
    placed_ = layout.place(root_, QRectF(QPointF(), QSizeF(size())));
    update();
}

bool Host::isHiddenOnDisplay() const
{
    // Before the window has a native handle this is false, so a host can be evaluated and measured
    // before it is first shown.
    return window()->windowHandle() && !isVisible();
}

void Host::requestFrame(double seconds)
{
    if (isHiddenOnDisplay())
        return;
    const double due = clock_.monotonicSeconds() + seconds;
    // The earlier frame wins. With a frame due at 10.1, a request for 10.5 is dropped, as the
    // evaluation at 10.1 asks again for what comes next; a request for 10.05 takes its place.
    if (isWaitingForFrame() && frameDue_ <= due)
        return;
    frameDue_ = due;
    frame_ = scheduler_.after(seconds, [this] { refresh(); });
}

void Host::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // Clipped to one rectangle at a time, Qt keeps its fast ways of drawing, and offscreen
    // layers shrink to what is painted.
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        placed_.paint(painter);
        const Placed* focused = hasFocus() && !focused_.isEmpty() ? placed_.find(focused_) : nullptr;
        if (focused && focused->node->button())
            painter.strokePath(focused->node->button()->hitShape.path(focused->rect.adjusted(-2, -2, 2, 2)),
                               QPen(palette().color(QPalette::Highlight), 2.5));
    }
}

// Half the pen's width beyond the outline makes 2 + 1.25 = 3.25 points; 4 leaves room for the soft
// edge.
QRectF Host::focusRing(const Placed& button)
{
    // The ring's outline stands 2 points out and is 2.5 points wide.
    return button.rect.adjusted(-4, -4, 4, 4);
}

void Host::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Tests the button's hit shape where it is placed now. False if the button has left the tree since
// the press, so its action can't run.
bool Host::pressedHolds(QPointF point) const
{
    const Placed* button = placed_.find(pressed_);
    return button && button->node->button() && button->node->button()->hitShape.path(button->rect).contains(point);
}

void Host::mousePressEvent(QMouseEvent* event)
{
    const Placed* target = event->button() == Qt::LeftButton ? placed_.buttonAt(event->position()) : nullptr;
    if (!target)
        return QWidget::mousePressEvent(event);
    // The identity is copied before relayout, which replaces the tree `target` points into.
    pressed_ = target->identity;
    pressedInside_ = true;
    relayout();
}

void Host::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_.isEmpty())
        return QWidget::mouseMoveEvent(event);
    const bool inside = pressedHolds(event->position());
    if (inside != pressedInside_) {
        pressedInside_ = inside;
        relayout();
    }
}

void Host::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressed_.isEmpty() || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The action is copied out while the tree still holds it and runs last, after the press is
    // cleared, because it may set a new body or refresh the host.
    std::function<void()> action;
    if (pressedHolds(event->position()))
        action = placed_.find(pressed_)->node->button()->action;
    pressed_.clear();
    pressedInside_ = false;
    relayout();
    if (action)
        action();
}

void Host::activate(const QString& identity)
{
    const Placed* target = placed_.find(identity);
    const ButtonTarget* button = target ? target->node->button() : nullptr;
    if (button && button->enabled && button->action) {
        // A copy, because the action may call setBody, which evaluates at once and could drop the
        // node that holds it.
        const auto action = button->action;
        action();
    }
}

void Host::keyPressEvent(QKeyEvent* event)
{
    const bool presses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries the keypad modifier, so that one is let through; with Shift,
    // Control or another modifier the key goes to the base class.
    if (!presses || focused_.isEmpty() || event->modifiers() & ~Qt::KeypadModifier)
        return QWidget::keyPressEvent(event);
    activate(focused_);
}

bool Host::focusNextPrevChild(bool next)
{
    const std::vector<const Placed*> buttons = placed_.enabledButtons();
    if (buttons.empty())
        return QWidget::focusNextPrevChild(next);
    const auto current = std::find_if(buttons.begin(), buttons.end(), [&](const Placed* b) { return b->identity == focused_; });
    const int count = int(buttons.size());
    // With no current button, Tab starts at the first and Shift-Tab at the last. Otherwise the
    // step wraps: of three buttons, 2 + 1 gives (3 + 3) % 3 = 0, and 0 - 1 gives (-1 + 3) % 3 = 2.
    int index = current == buttons.end() ? (next ? 0 : count - 1) : int(current - buttons.begin()) + (next ? 1 : -1);
    focused_ = buttons[size_t((index + count) % count)]->identity;
    setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    update();
    if (QAccessible::isActive()) {
        const auto elements = accessibleElements(placed_);
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].placed->identity == focused_) {
                QAccessibleEvent focus(this, QAccessible::Focus);
                // The child number must be the one HostAccessible::child uses; both count through
                // accessibleElements of the placed tree.
                focus.setChild(int(i));
                QAccessible::updateAccessibility(&focus);
            }
    }
    return true;
}

void Host::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void Host::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refreshes that came up while hidden were dropped, so the body is run now; this also asks for
    // the next frame again.
    evaluate();
}

void Host::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    frame_.reset();
}

bool Host::event(QEvent* event)
{
    if (event->type() == evaluateEvent) {
        // The flag is cleared even when nothing is evaluated, or later refreshes would post no
        // event. If an evaluation ran since the post, the flag is already clear and the event does
        // nothing.
        if (evaluationPending_ && isHiddenOnDisplay())
            evaluationPending_ = false;
        else if (evaluationPending_)
            evaluate();
        return true;
    }
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    if (auto text = placed_.tooltipAt(help->pos()))
        QToolTip::showText(help->globalPos(), *text, this);
    else
        QToolTip::hideText();
    return true;
}

} // namespace ui
