/*
 * Takes in analytics batches and error reports, checks each request's key and shape, and keeps the
 * decoded bodies in memory for later reading. Both handlers go in the same order: key first (401),
 * then body (400), then store and answer 200, so what is stored has passed every check.
 */
#include "tools/standin/TelemetryBackend.h"

#include "tools/standin/Server.h"

namespace standin {

namespace {

using nlohmann::json;

json parsed(const QByteArray& body)
{
    // The last argument turns exceptions off: malformed or empty input gives a discarded value,
    // which fails the callers' is_object() test and so becomes a 400.
    return json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

bool carriesKey(const Request& request, QByteArrayView header, const QString& key)
{
    // An empty key matches no request, whatever the header holds.
    return !key.isEmpty() && request.header(header) == key.toUtf8();
}

} // namespace

TelemetryBackend::TelemetryBackend(QString projectKey, QString reportKey)
    : projectKey_(std::move(projectKey)), reportKey_(std::move(reportKey))
{
}

void TelemetryBackend::registerRoutes(Server& server)
{
    server.route("POST", "batch", [this](const Request& request) { return batch(request); });
    server.route("POST", "api/*/reports", [this](const Request& request) { return report(request); });
}

std::vector<json> TelemetryBackend::events() const
{
    std::vector<json> events;
    for (const auto& body : batches_)
        events.insert(events.end(), body["batch"].begin(), body["batch"].end());
    return events;
}

Response TelemetryBackend::batch(const Request& request)
{
    if (!carriesKey(request, "X-Project-Key", projectKey_))
        return Response::error(401, "unknown project key", "invalid_project_key");
    json body = parsed(request.body);
    if (!body.is_object() || !body.contains("batch") || !body["batch"].is_array())
        return Response::error(400, "expected a \"batch\" array", "bad_request");
    // The whole batch is checked before it is stored, so one bad event rejects all of it, and
    // events() can read "batch" without testing for it.
    for (const auto& event : body["batch"]) {
        if (!event.is_object() || !event.contains("event") || !event["event"].is_string())
            return Response::error(400, "every event needs an \"event\" name", "bad_request");
    }
    batches_.push_back(std::move(body));
    return Response::json(200, {{"status", "ok"}});
}

Response TelemetryBackend::report(const Request& request)
{
    if (!carriesKey(request, "X-Report-Key", reportKey_))
        return Response::error(401, "unknown report key", "invalid_report_key");
    json body = parsed(request.body);
    if (!body.is_object())
        return Response::error(400, "expected a JSON object", "bad_request");
    // Built before the body is moved away; a report without "event_id" is answered with a null id.
    json reply{{"id", body.value("event_id", json())}};
    reports_.push_back(std::move(body));
    return Response::json(200, reply);
}

} // namespace standin
