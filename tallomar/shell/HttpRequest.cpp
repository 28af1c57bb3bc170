/*
 * Translates the request's fields into Qt's form, with the given timeout taking precedence over
 * the one for its kind.
 */
#include "tallomar/shell/HttpRequest.h"

namespace tallomar {

QNetworkRequest HttpRequest::toNetworkRequest(std::optional<std::chrono::milliseconds> timeout) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.value_or(timeoutFor(kind)).count()));
    // Under this policy Qt waits at each redirect for redirectAllowed, which HttpClient::send
    // emits.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!bearerToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearerToken.toUtf8());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Set last, so it replaces a Content-Type from `headers`.
    if (body)
        request.setRawHeader("Content-Type", "application/json");
    return request;
}

} // namespace tallomar
