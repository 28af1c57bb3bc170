/*
 * Labels the running application by its API host, with "production" as the answer for a host not
 * listed as local.
 */
#include "tallomar/core/TelemetryEnvironment.h"

namespace tallomar {

// IPv6 loopback is listed with and without brackets so that either form matches.
const QSet<QString> TelemetryEnvironment::localHosts{"localhost", "127.0.0.1", "::1", "[::1]"};

QString TelemetryEnvironment::current(const QUrl& apiBaseURL)
{
    const QString host = apiBaseURL.host().toLower();
    if (host.isEmpty() || localHosts.contains(host))
        return "development";
    return "production";
}

} // namespace tallomar
