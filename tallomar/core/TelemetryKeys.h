#pragma once

#include <QString>
#include <QUrl>

namespace tallomar {

// Build settings: an empty project key leaves analytics off; an empty DSN keeps error reports
// on disk.
struct TelemetryKeys {
    QString analyticsProjectKey;
    QUrl analyticsEndpoint;
    QString errorReportingDsn;

    static TelemetryKeys builtIn();
};

} // namespace tallomar
