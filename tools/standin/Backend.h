#pragma once

namespace standin {

class Server;

// A group of endpoints with its own state. The server owns its backends and calls
// registerRoutes once, right after construction:
//
//   class AccountBackend final : public Backend {
//   public:
//       void registerRoutes(Server& server) override
//       {
//           server.route("POST", "devices/register", [this](const Request& r) { return registerDevice(r); });
//           server.route("GET", "devices/pairings/*", [this](const Request& r) { return pairing(r.params[0]); });
//       }
//   };
//   auto& account = server.add<AccountBackend>();
//
// Handlers run on the server's thread and return a Response; scripts of the server wrap them.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void registerRoutes(Server& server) = 0;
};

} // namespace standin
