/*
 * Sends a request as a coroutine and turns the finished reply into a response or an error.
 * Redirects are decided one by one while the reply is awaited: a target on the request's own
 * origin is followed, another one ends the exchange, and the caller gets the redirect's status and
 * headers without a body.
 */
#include "tallomar/shell/HttpClient.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tallomar {

namespace {

// A reply or manager may go while one of its own signals is being delivered.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme() == "https" ? 443 : url.scheme() == "http" ? 80 : -1);
}

HttpResponse responseOf(QNetworkReply& reply, bool withBody)
{
    HttpResponse response;
    response.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.headers = reply.rawHeaderPairs();
    if (withBody)
        response.body = reply.readAll();
    return response;
}

HttpResult resultOf(QNetworkReply& reply, bool redirectRefused)
{
    if (redirectRefused)
        return responseOf(reply, false);
    // A 404 arrives as an error above 200 with a status and is returned as a response. A
    // connection that breaks after the status came has a lower error code, so its partial body
    // isn't passed off as a reply.
    const QNetworkReply::NetworkError error = reply.error();
    const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Qt flags HTTP error statuses as errors above 200; they are replies all the same.
    if (error == QNetworkReply::NoError || (hasStatus && int(error) > 200))
        return responseOf(reply, true);
    return HttpError::from(error);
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
    const QNetworkRequest wire = request.toNetworkRequest(timeoutOverride_);
    // Declared after `manager`, so it is released first when the frame ends.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(request.body
        ? manager->sendCustomRequest(wire, request.method, *request.body)
        : manager->sendCustomRequest(wire, request.method));

    // Shared between the handler and this frame; it tells an abort for a refused redirect from
    // other failures.
    auto redirectRefused = std::make_shared<bool>(false);
    QNetworkReply* raw = reply.get();
    // Each hop is compared with the first address, not with the previous hop.
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, origin = request.url, redirectRefused](const QUrl& target) {
        if (sameOrigin(origin, target)) {
            Q_EMIT raw->redirectAllowed();
        } else {
            *redirectRefused = true;
            // Aborting finishes the reply, which resumes the co_await below.
            raw->abort();
        }
    });

    co_await raw;
    co_return resultOf(*raw, *redirectRefused);
}

} // namespace tallomar
