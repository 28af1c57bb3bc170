#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

// Sends keys with xdotool once the window that `shown` finds is on screen and exposed, from
// inside the modal loop that waits for it. Lives until it has sent them or is destroyed.
class XdotoolWhenShown {
public:
    XdotoolWhenShown(std::function<QWidget*()> shown, QStringList keys);
    bool sent() const { return sent_; }

private:
    void poll();

    std::function<QWidget*()> shown_;
    QStringList keys_;
    bool sent_ = false;
    QObject context_;
};
