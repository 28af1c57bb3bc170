#pragma once

#include "ui/Context.h"
#include "ui/Placed.h"
#include "ui/Store.h"
#include "ui/View.h"

#include "platform/Timer.h"

#include <QWidget>
#include <functional>

namespace platform {
class Clock;
class ReduceMotion;
class Scheduler;
} // namespace platform

namespace ui {

// Shows a view body in a widget: evaluates it, lays it out in the widget, paints it, sends
// clicks to its buttons and shows its tooltips. It draws again only while something moves.
class Host : public QWidget {
    Q_OBJECT
public:
    using Body = std::function<View(Context&)>;

    Host(const platform::Clock& clock, platform::Scheduler& scheduler, const platform::ReduceMotion& reduceMotion,
         QWidget* parent = nullptr);

    void setBody(Body body);
    // Evaluates the body again, as after a change of what it shows.
    void refresh();

    // The body's ideal size; changes of half a point or less are not reported.
    QSizeF fittingSize() const { return fitting_; }
    std::function<void(QSizeF)> onFittingSizeChanged;
    QSize sizeHint() const override;

    // The tree as last laid out, in the widget's coordinates.
    const Placed& placed() const { return placed_; }
    bool isWaitingForFrame() const { return frame_ && frame_->isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void evaluate();
    bool pressedHolds(QPointF point) const;

    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    const platform::ReduceMotion& reduceMotion_;
    Body body_;
    Store store_;
    View root_;
    Placed placed_;
    QSizeF fitting_;
    QString pressed_;
    bool pressedInside_ = false;
    platform::TimerHandle frame_;
};

} // namespace ui
