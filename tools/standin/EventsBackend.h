#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Request.h"
#include "tools/standin/Response.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace standin {

// "events" as the earnings server takes usage events: POST {"events": [object, ...]}, no
// token. Keeps every event of every accepted upload, in arrival order. Failures, held
// replies and dropped connections come from the server's scripts for "events"; a scripted
// status answers without reaching this backend, so its events are not kept.
class EventsBackend final : public Backend {
public:
    void registerRoutes(Server& server) override;

    const std::vector<nlohmann::json>& received() const { return received_; }
    void clearReceived() { received_.clear(); }

private:
    Response receive(const Request& request);

    std::vector<nlohmann::json> received_;
};

} // namespace standin
