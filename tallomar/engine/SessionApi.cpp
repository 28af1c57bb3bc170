/*
 * Sends one session request and sorts the result into a typed reply or an exception. post() builds
 * the request, awaits the transfer, and reads the body as Reply only after both the transfer and
 * the status have proved good. Nothing of the object is touched after the await, so it may be
 * destroyed while a request is out.
 */
#include "tallomar/engine/SessionApi.h"

#include "tallomar/core/Config.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/StrictJson.h"
#include "tallomar/core/UrlPath.h"
#include "tallomar/engine/ClockError.h"
#include "tallomar/engine/EndResponse.h"
#include "tallomar/engine/ErrorBody.h"
#include "tallomar/engine/PingResponse.h"
#include "tallomar/engine/StartResponse.h"

namespace tallomar {

SessionApi::SessionApi(HttpClient& client, const Config& config) : client_(client), config_(config) {}

template <typename Reply>
QCoro::Task<Reply> SessionApi::post(QString path, std::optional<nlohmann::json::object_t> body, QString deviceToken)
{
    HttpRequest request{
        .kind = CallKind::session,
        .method = "POST",
        .url = UrlPath::appending(config_.apiBaseURL(), path),
        .bearerToken = deviceToken,
        .headers = {{"X-App-Version", config_.appVersion().toUtf8()}},
    };
    // Without a body, as for "session/start", the request's body is left unset rather than sent as
    // an empty object.
    if (body)
        request.body = QByteArray::fromStdString(nlohmann::json(*body).dump());

    const HttpResult result = co_await client_.send(std::move(request));
    if (const auto* failure = std::get_if<HttpError>(&result))
        throw *failure;
    const auto& reply = std::get<HttpResponse>(result);
    if (!reply.isSuccess())
        throw ClockError(reply.status, ErrorBody::fromReply(reply.body));
    co_return strict::Codec<Reply>::read(strict::parse(reply.body));
}

// The template is defined here and not in the header, so a reply type used elsewhere needs its own
// line below or linking fails.
template QCoro::Task<StartResponse> SessionApi::post(QString, std::optional<nlohmann::json::object_t>, QString);
template QCoro::Task<PingResponse> SessionApi::post(QString, std::optional<nlohmann::json::object_t>, QString);
template QCoro::Task<EndResponse> SessionApi::post(QString, std::optional<nlohmann::json::object_t>, QString);

} // namespace tallomar
