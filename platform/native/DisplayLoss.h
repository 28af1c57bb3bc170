#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <thread>

namespace platform::native {

// Qt's X11 platform ends the process with exit(1) from inside the event loop when its
// connection to the display breaks (the X server killed, a session ended without a word), and
// its Xlib handler does the same; each says so first with a warning of the default logging
// category, on the main thread, while every object still lives. While an instance lives, that
// message runs `keepLocal` there and then ends the process with status 1 at once: nothing is
// done inside exit(), and no destructor runs under the threads still at work. The user's logging
// rules may switch those warnings off, and Qt drops a warning that is off before any handler
// sees it: so the default category's warnings are kept on, and only those the rules let through
// go on to be printed. One instance at a time.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<void()> keepLocal);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // Whether `message` is the X11 platform's word that its connection broke.
    static bool saysTheDisplayIsGone(const QString& message);

private:
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void filterCategory(QLoggingCategory* category);

    std::function<void()> keepLocal_;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

} // namespace platform::native
