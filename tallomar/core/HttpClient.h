#pragma once

#include "tallomar/core/HttpRequest.h"
#include "tallomar/core/HttpResult.h"

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tallomar {

// Sends one request and awaits its reply, on the main thread. Never retries: a request that
// changes something is never sent twice, not even by Qt's own resend after a dropped
// connection. Follows a redirect only within the request's origin (scheme, host, port); a
// redirect elsewhere is not followed and its 3xx reply is the answer, so no header ever leaves
// for another origin.
//
// The client may be destroyed while requests are in flight: each request keeps what it needs
// and still completes. Whoever awaits must check that its owner is still there afterwards.
class HttpClient {
public:
    HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Replaces every call kind's time-out (tests).
    void setTimeoutOverride(std::optional<std::chrono::milliseconds> timeout) { timeoutOverride_ = timeout; }

    QCoro::Task<HttpResult> send(HttpRequest request);
    // Requests sent and not yet answered.
    int requestsInFlight() const { return *inFlight_; }

    static bool sameOrigin(const QUrl& a, const QUrl& b);

private:
    std::shared_ptr<QNetworkAccessManager> manager_;
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
    std::optional<std::chrono::milliseconds> timeoutOverride_;
};

} // namespace tallomar
