/*
 * Polls by timer on the running event loop until the window is exposed, then blocks until xdotool
 * exits.
 */
#include "integration/XdotoolWhenShown.h"

#include <QProcess>
#include <QTimer>
#include <QWindow>

XdotoolWhenShown::XdotoolWhenShown(std::function<QWidget*()> shown, QStringList keys)
    : shown_(std::move(shown))
    , keys_(std::move(keys))
{
    // Timers bound to context_ end with it, so no poll reaches a destroyed object.
    QTimer::singleShot(0, &context_, [this] { poll(); });
}

void XdotoolWhenShown::poll()
{
    QWidget* widget = shown_();
    if (!widget || !widget->isVisible() || !widget->windowHandle() || !widget->windowHandle()->isExposed()) {
        QTimer::singleShot(10, &context_, [this] { poll(); });
        return;
    }
    sent_ = QProcess::execute("xdotool", QStringList{"key", "--delay", "20"} + keys_) == 0;
}
