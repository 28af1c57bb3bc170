#include "tallomar/core/HttpClient.h"

#include "tallomar/core/OneShotBody.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

namespace tallomar {

namespace {

// A reply or manager may go while one of its own signals is being delivered.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool isIdempotent(const QByteArray& method)
{
    return method == "GET" || method == "HEAD";
}

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme() == "https" ? 443 : url.scheme() == "http" ? 80 : -1);
}

constexpr int maxRedirects = 10;

HttpResult resultOf(QNetworkReply& reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt flags HTTP error statuses as errors above 200; they are replies all the same.
    if (error != QNetworkReply::NoError && !(status.isValid() && int(error) > 200))
        return HttpError::from(error);
    HttpResponse response;
    response.status = status.toInt();
    response.headers = reply.rawHeaderPairs();
    response.body = reply.readAll();
    return response;
}

QUrl redirectTarget(const QNetworkReply& reply)
{
    static const QList<int> redirects{301, 302, 303, 307, 308};
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply.rawHeader("Location");
    if (!redirects.contains(status) || location.isEmpty())
        return {};
    return reply.url().resolved(QUrl::fromEncoded(location));
}

// As browsers do: 307 and 308 repeat the request; the others go on as a GET without a body.
HttpRequest redirected(HttpRequest request, const QUrl& target, int status)
{
    request.url = target;
    if (status != 307 && status != 308 && request.method != "HEAD") {
        request.method = "GET";
        request.body.reset();
    }
    return request;
}

QNetworkReply* start(QNetworkAccessManager& manager, const HttpRequest& request,
                     std::optional<std::chrono::milliseconds> timeout)
{
    QNetworkRequest wire = request.toNetworkRequest(timeout);
    if (isIdempotent(request.method))
        return manager.sendCustomRequest(wire, request.method);
    const QByteArray body = request.body.value_or(QByteArray());
    wire.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    wire.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* device = new OneShotBody(body);
    QNetworkReply* reply = manager.sendCustomRequest(wire, request.method, device);
    device->setParent(reply);
    return reply;
}

// The declared length is checked as soon as it is known, the bytes as they arrive.
void abortBeyond(QNetworkReply& reply, qint64 maxBytes)
{
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &reply, [&reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply.abort();
    });
}

} // namespace

HttpClient::HttpClient() : manager_(new QNetworkAccessManager, DeleteLater())
{
}

bool HttpClient::sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

QCoro::Task<HttpResult> HttpClient::send(HttpRequest request)
{
    if (!request.hasSafeHeaders())
        co_return HttpError(HttpError::Kind::invalidRequest);
    // Held by this frame, not by the client, so that the client may go first.
    const std::shared_ptr<QNetworkAccessManager> manager = manager_;
    const std::shared_ptr<int> inFlight = inFlight_;
    ++*inFlight;
    const auto answered = qScopeGuard([inFlight] { --*inFlight; });
    const QUrl origin = request.url;
    for (int redirects = 0;; ++redirects) {
        std::unique_ptr<QNetworkReply, DeleteLater> reply(start(*manager, request, timeoutOverride_));
        if (request.maxBodyBytes)
            abortBeyond(*reply, *request.maxBodyBytes);
        co_await reply.get();
        // A reply may have arrived whole before it could be cut off.
        if (request.maxBodyBytes && reply->bytesAvailable() > *request.maxBodyBytes)
            co_return HttpError(HttpError::Kind::other);
        HttpResult result = resultOf(*reply);
        const auto* response = std::get_if<HttpResponse>(&result);
        const QUrl target = response ? redirectTarget(*reply) : QUrl();
        if (target.isEmpty() || !sameOrigin(origin, target) || redirects == maxRedirects)
            co_return result;
        request = redirected(std::move(request), target, response->status);
    }
}

} // namespace tallomar
