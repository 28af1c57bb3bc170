/*
 * Checks a request's headers and turns it into Qt's form. Building does not check, so
 * hasSafeHeaders() must be asked first, as HttpClient::send() does.
 */
#include "tallomar/core/HttpRequest.h"

namespace tallomar {

namespace {

bool breaksLine(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

} // namespace

bool HttpRequest::hasSafeHeaders() const
{
    if (breaksLine(bearerToken.toUtf8()))
        return false;
    for (const auto& [name, value] : headers) {
        if (name.isEmpty() || name.contains(':') || name.contains(' ') || breaksLine(name) || breaksLine(value))
            return false;
    }
    return true;
}

QNetworkRequest HttpRequest::toNetworkRequest(std::optional<std::chrono::milliseconds> timeout) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.value_or(timeoutFor(kind)).count()));
    // Left to itself, Qt could follow a redirect before the client had compared origins.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!bearerToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearerToken.toUtf8());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Set last, so it replaces a Content-Type from the list; a present but empty body counts too.
    if (body)
        request.setRawHeader("Content-Type", "application/json");
    return request;
}

} // namespace tallomar
