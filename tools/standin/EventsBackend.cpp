/*
 * Accepts batches of JSON events on one route and appends them to received_, where the owner of
 * the backend can read them.
 */
#include "tools/standin/EventsBackend.h"

#include "tools/standin/Server.h"

namespace standin {

void EventsBackend::registerRoutes(Server& server)
{
    server.route("POST", "events", [this](const Request& request) { return receive(request); });
}

Response EventsBackend::receive(const Request& request)
{
    using nlohmann::json;
    // The final false turns exceptions off: broken JSON gives a discarded value, answered with 400
    // below.
    const json body = json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
    const auto events = body.is_object() ? body.find("events") : body.end();
    if (body.is_discarded() || !body.is_object() || events == body.end() || !events->is_array())
        return Response::error(400, "expected {\"events\": [...]}", "bad_request");
    // Checks the whole batch before storing, so a refused upload leaves received_ unchanged.
    for (const json& event : *events) {
        if (!event.is_object())
            return Response::error(400, "every event must be an object", "bad_request");
    }
    received_.insert(received_.end(), events->begin(), events->end());
    return Response::json(200, {{"accepted", events->size()}});
}

} // namespace standin
