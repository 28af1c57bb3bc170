#pragma once

#include <QString>
#include <QUrl>

namespace platform {

struct AnalyticsOptions {
    QString projectKey;
    QUrl endpoint; // base URL of the service that receives the batches
    // The service keeps a person profile only for events of an identified user.
    bool personProfilesForIdentifiedOnly = true;
    bool geolocateByIP = false;
};

} // namespace platform
