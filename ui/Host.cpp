#include "ui/Host.h"

#include "ui/Layout.h"
#include "ui/Node.h"

#include "platform/Clock.h"
#include "platform/ReduceMotion.h"
#include "platform/Scheduler.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace ui {

Host::Host(const platform::Clock& clock, platform::Scheduler& scheduler, const platform::ReduceMotion& reduceMotion,
           QWidget* parent)
    : QWidget(parent), clock_(clock), scheduler_(scheduler), reduceMotion_(reduceMotion)
{
    evaluate();
}

void Host::setBody(Body body)
{
    body_ = std::move(body);
    refresh();
}

void Host::refresh()
{
    evaluate();
    update();
}

QSize Host::sizeHint() const
{
    return QSize(int(std::ceil(fitting_.width())), int(std::ceil(fitting_.height())));
}

void Host::evaluate()
{
    store_.beginPass();
    Context context(store_, clock_.monotonicSeconds(), reduceMotion_.isOn());
    root_ = body_ ? body_(context) : View();
    store_.endPass();

    Layout layout(pressedInside_ ? pressed_ : QString());
    const QSizeF ideal = layout.size(root_, Proposal::ideal());
    if (std::abs(ideal.width() - fitting_.width()) > 0.5 || std::abs(ideal.height() - fitting_.height()) > 0.5) {
        fitting_ = ideal;
        updateGeometry();
        if (onFittingSizeChanged)
            onFittingSizeChanged(fitting_);
    }
    placed_ = layout.place(root_, QRectF(QPointF(), QSizeF(size())));

    if (auto next = context.nextFrame(); next && !isWaitingForFrame())
        frame_ = scheduler_.after(*next, [this] { update(); });
}

void Host::paintEvent(QPaintEvent*)
{
    evaluate();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    placed_.paint(painter);
}

void Host::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    evaluate();
}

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
    pressed_ = target->identity;
    pressedInside_ = true;
    refresh();
}

void Host::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_.isEmpty())
        return QWidget::mouseMoveEvent(event);
    const bool inside = pressedHolds(event->position());
    if (inside != pressedInside_) {
        pressedInside_ = inside;
        refresh();
    }
}

void Host::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressed_.isEmpty() || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    std::function<void()> action;
    if (pressedHolds(event->position()))
        action = placed_.find(pressed_)->node->button()->action;
    pressed_.clear();
    pressedInside_ = false;
    refresh();
    if (action)
        action();
}

bool Host::event(QEvent* event)
{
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
