#pragma once

#include "tallomar/account/AuthError.h"
#include "tallomar/account/PairingPoll.h"
#include "tallomar/account/PairingStart.h"
#include "tallomar/core/AccountResponse.h"

#include <QCoroTask>
#include <QString>

namespace tallomar {

class Config;
class HttpClient;
struct DeviceInfo;

// The account endpoints of the server. Holds no state of its own, so copies are free and any
// number may exist. Every call makes exactly one request, is never retried, and either
// returns its result or throws AuthError. The base URL is read afresh on every call.
//
// A call keeps nothing of the client once it has sent its request, so the client may go
// away while calls are in flight; Config, HttpClient and DeviceInfo must outlive it.
class AuthClient {
public:
    AuthClient(const Config& config, HttpClient& http, const DeviceInfo& device);

    // POST "devices/register" with the device description; the device token.
    QCoro::Task<QString> registerDevice() const;
    // POST "devices/pairings" with the device token.
    QCoro::Task<PairingStart> createPairing(QString deviceToken) const;
    // GET and DELETE "devices/pairings/<id>"; the id is one path segment whatever it holds.
    QCoro::Task<PairingPoll> pollPairing(QString pairingId, QString deviceToken) const;
    QCoro::Task<> cancelPairing(QString pairingId, QString deviceToken) const;
    // GET "me" with the user token.
    QCoro::Task<AccountResponse> fetchAccount(QString userToken) const;
    // POST "auth/logout" with the user token.
    QCoro::Task<> logout(QString userToken) const;
    // POST "auth/handoff" with the user token; the one-time code.
    QCoro::Task<QString> handoffCode(QString userToken) const;

private:
    const Config* config_;
    HttpClient* http_;
    const DeviceInfo* device_;
};

} // namespace tallomar
