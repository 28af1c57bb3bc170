#pragma once

#include "tools/standin/Request.h"

#include <chrono>
#include <optional>

namespace standin {

// How the server treats the next requests to one endpoint, in place of or around its route.
//   server.script("session/ping", {.status = 500, .body = "not json"});
//   server.script("session/start", {.hold = true});   // answered by server.release()
//   server.script("session/end", {.drop = true, .times = 1});
struct Script {
    // With a status or a body, this reply replaces the route's answer and the route is not
    // called (a missing status is 200, a missing body empty). Without either, the route answers.
    std::optional<int> status{};
    std::optional<QByteArray> body{};
    HeaderList headers{}; // added to the reply, e.g. {"Location", ...} for a redirect
    std::chrono::milliseconds delay{0};
    bool hold = false;  // keep the reply until release()
    bool drop = false;  // close the connection without answering
    int times = 0;      // how many requests it applies to; 0 until cleared
};

} // namespace standin
