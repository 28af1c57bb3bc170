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
// However often it is told that what it shows changed, it evaluates the body once per turn
// of the event loop; a paint only draws the tree laid out last. While its window is on the
// display but the host is hidden, it asks for no frames and evaluates nothing; shown again, it
// evaluates at once.
class Host : public QWidget {
    Q_OBJECT
public:
    using Body = std::function<View(Context&)>;

    Host(const platform::Clock& clock, platform::Scheduler& scheduler, const platform::ReduceMotion& reduceMotion,
         QWidget* parent = nullptr);

    // Evaluates the new body at once, so that its fitting size is known before it is shown.
    void setBody(Body body);
    // Evaluates the body again in the next turn of the event loop, as after a change of what it
    // shows; calls in the same turn add nothing.
    void refresh();

    // The colour scheme of the menu bar the host's window belongs to; the display scale and the
    // layout direction are the widget's own.
    void setColorScheme(ColorScheme scheme);

    // The body's ideal size; changes of half a point or less are not reported. Reported from an
    // evaluation, never from a paint.
    QSizeF fittingSize() const { return fitting_; }
    std::function<void(QSizeF)> onFittingSizeChanged;
    QSize sizeHint() const override;

    // The tree as last laid out, in the widget's coordinates.
    const Placed& placed() const { return placed_; }
    bool isWaitingForFrame() const { return frame_ && frame_->isActive(); }

    // Tab and Shift-Tab move the keyboard focus over the enabled buttons, Space and Return
    // press the focused one; Escape is left to the window.
    const QString& focusedButton() const { return focused_; }
    // Runs the action of the enabled button with this identity, if there is one.
    void activate(const QString& identity);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void evaluate();
    // Lays the last evaluated tree out again in the widget's size, without running the body.
    void relayout();
    // Asks for the areas where the tree now placed paints differently from `previous`.
    void updateChanged(const Placed& previous);
    static QRectF focusRing(const Placed& button);
    void requestFrame(double seconds);
    // A window of its own exists, so showing it is what brings the host on screen.
    bool isHiddenOnDisplay() const;
    bool pressedHolds(QPointF point) const;

    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    const platform::ReduceMotion& reduceMotion_;
    Body body_;
    Store store_;
    ColorScheme colorScheme_ = ColorScheme::light;
    View root_;
    Placed placed_;
    QSizeF fitting_;
    QString pressed_;
    QString focused_;
    bool pressedInside_ = false;
    bool evaluationPending_ = false;
    platform::TimerHandle frame_;
    double frameDue_ = 0;
};

} // namespace ui
