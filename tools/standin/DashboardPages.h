#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Request.h"
#include "tools/standin/Response.h"

namespace standin {

class AccountBackend;

// The two web-dashboard pages the application opens, as small HTML pages a person can use in
// a real browser, beside the API under the same base:
//   GET  conectar?p=ID  the pairing waiting for approval, with a button that approves it
//   POST conectar?p=ID  approves it for the default user; the device's next poll connects
//   GET  entrar?code=C&a=/path  takes a hand-off code once and redirects on to the path
class DashboardPages final : public Backend {
public:
    explicit DashboardPages(AccountBackend& accounts) : accounts_(accounts) {}

    void registerRoutes(Server& server) override;

private:
    Response pairingPage(const Request& request) const;
    Response approve(const Request& request);
    Response signIn(const Request& request);

    AccountBackend& accounts_;
};

} // namespace standin
