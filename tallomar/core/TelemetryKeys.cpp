/*
 * Gathers the telemetry settings, given as macros at build time, into one value.
 */
#include "tallomar/core/TelemetryKeys.h"

namespace tallomar {

TelemetryKeys TelemetryKeys::builtIn()
{
    return TelemetryKeys{QString(TALLOMAR_ANALYTICS_KEY), QUrl(QString(TALLOMAR_ANALYTICS_ENDPOINT)),
                         QString(TALLOMAR_ERROR_DSN)};
}

} // namespace tallomar
