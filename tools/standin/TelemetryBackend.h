#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Request.h"
#include "tools/standin/Response.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace standin {

// The analytics and error-report receivers, at the paths the clients post to below the
// server's base: "batch" (the analytics endpoint is the base URL) and "api/<project>/reports"
// (the DSN is scheme://<reportKey>@host:port<base>/<project>, any project). A batch needs the
// project key in "X-Project-Key", a report the report key in "X-Report-Key"; without it, 401.
class TelemetryBackend final : public Backend {
public:
    TelemetryBackend(QString projectKey, QString reportKey);

    void registerRoutes(Server& server) override;

    const QString& projectKey() const { return projectKey_; }
    const QString& reportKey() const { return reportKey_; }

    // Accepted bodies, decoded, in arrival order.
    const std::vector<nlohmann::json>& batches() const { return batches_; }
    const std::vector<nlohmann::json>& reports() const { return reports_; }
    // The events of every accepted batch, in order.
    std::vector<nlohmann::json> events() const;

private:
    Response batch(const Request& request);
    Response report(const Request& request);

    QString projectKey_;
    QString reportKey_;
    std::vector<nlohmann::json> batches_;
    std::vector<nlohmann::json> reports_;
};

} // namespace standin
