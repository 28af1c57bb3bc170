#pragma once

#include "tallomar/account/AuthClient.h"

#include <QCoroTask>
#include <QString>

namespace platform {
class Workspace;
}

namespace tallomar {

class Config;
class Keychain;

// Opens a page of the web dashboard in the browser, signed in when this machine holds a user
// token: the token is traded for a one-time code and the sign-in page "entrar" goes on to the
// page. Without a token, or on any failure on the way, the plain page opens.
class Dashboard {
public:
    // All must outlive the tasks open() starts.
    Dashboard(const Config& config, Keychain& keychain, AuthClient client, platform::Workspace& workspace);

    // `path` with or without its leading "/" ("payouts", "/payouts", "/"). Returns at once
    // when signed out; otherwise the task ends once the page was opened after the hand-off
    // request, and callers need not await it.
    QCoro::Task<> open(QString path) const;

private:
    const Config& config_;
    Keychain& keychain_;
    AuthClient client_;
    platform::Workspace& workspace_;
};

} // namespace tallomar
