#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

namespace tallomar {

// The label that travels with every analytics event and error report.
struct TelemetryEnvironment {
    static const QSet<QString> localHosts;

    // "development" for no URL, no host or a local host; otherwise "production".
    static QString current(const QUrl& apiBaseURL);
};

} // namespace tallomar
