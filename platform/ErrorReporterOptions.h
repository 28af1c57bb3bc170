#pragma once

#include "platform/ErrorEvent.h"

#include <QString>
#include <functional>

namespace platform {

struct ErrorReporterOptions {
    // scheme://publickey@host[:port]/projectid; empty keeps reports on disk only.
    QString dsn;
    QString environment;
    QString release;
    // A std::terminate handler and fatal-signal handlers write a report sent at the next start.
    bool reportUncaughtExceptions = true;
    // Runs on every report before it is stored or sent; it may change the report, not drop it.
    std::function<void(ErrorEvent&)> beforeSend;
};

} // namespace platform
