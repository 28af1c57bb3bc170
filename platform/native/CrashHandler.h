#pragma once

#include "platform/ErrorEvent.h"

#include <QString>
#include <functional>

namespace platform::native {

// Writes a crash report to `reportPath` when the process dies of a fatal signal or through
// std::terminate, for the reporter to send at the next start. One handler at a time.
//
// The signal path only writes a report preformatted by refresh(), beside the report and then
// renamed over it, so that a full disk leaves none rather than a part (open, write, fsync,
// close, rename and unlink are all it calls); the terminate path may allocate and adds the
// exception and the stack.
class CrashHandler {
public:
    // `context` gives what a report says besides the crash (identifier, user, release...);
    // it is called by refresh() and, with `crashing` true, by the terminate handler, possibly
    // on another thread.
    CrashHandler(QString reportPath, std::function<ErrorEvent(bool crashing)> context);
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // Call after the context changed, so that a signal report carries the new one.
    void refresh();

private:
    static void onSignal(int signal);
    static void onTerminate();

    std::function<ErrorEvent(bool crashing)> context_;
    QString reportPath_;
};

} // namespace platform::native
