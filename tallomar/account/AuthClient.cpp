/*
 * Performs the account operations over HTTP and turns replies into typed values or AuthError. Each
 * method builds a request, with pairingURL supplying the address when an id is part of the path,
 * and awaits send, which lets only successful replies through. Methods with a result then pass the
 * reply to decode; cancelPairing and logout stop after send and ignore the body.
 */
#include "tallomar/account/AuthClient.h"

#include "tallomar/core/Config.h"
#include "tallomar/core/DeviceInfo.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/StrictJson.h"
#include "tallomar/core/UrlPath.h"

namespace tallomar {
namespace {

using Json = nlohmann::json;

// Reaches the user behind the network prefix: "No se pudo conectar: respuesta inesperada del
// servidor".
const QString unexpectedReply = QStringLiteral("respuesta inesperada del servidor");

struct RegisterResponse {
    QString token;
    static RegisterResponse fromJson(const Json& object) { return {strict::required<QString>(object, "token")}; }
};

struct HandoffResponse {
    QString code;
    static HandoffResponse fromJson(const Json& object) { return {strict::required<QString>(object, "code")}; }
};

// The body of a failed reply. `hint` is read only so that a mistyped one spoils the body.
struct ServerError {
    std::optional<QString> error;
    std::optional<QString> code;
    std::optional<qint64> attemptsLeft;
    std::optional<QString> hint;

    static ServerError fromJson(const Json& object)
    {
        using namespace strict;
        return ServerError{
            .error = optional<QString>(object, "error"),
            .code = optional<QString>(object, "code"),
            .attemptsLeft = optional<qint64>(object, "attemptsLeft"),
            .hint = optional<QString>(object, "hint"),
        };
    }
};

// Never fails on a bad body: a 503 whose body is not JSON becomes a server error reading "Error
// del servidor (503)", with no attempts and no code.
AuthError errorFromReply(const HttpResponse& reply)
{
    ServerError body;
    try {
        body = ServerError::fromJson(strict::parse(reply.body));
    } catch (const DecodeError&) {
        // The body counts as a whole or not at all: if attemptsLeft arrives as text, a well-formed
        // error message beside it is dropped too.
        body = {};
    }
    QString message = body.error.value_or(QStringLiteral("Error del servidor (%1)").arg(reply.status));
    return AuthError::server(std::move(message), body.attemptsLeft, reply.status, body.code);
}

// One request; a 2xx reply, else the AuthError it stands for.
QCoro::Task<HttpResponse> send(HttpClient& http, HttpRequest request)
{
    const HttpResult result = co_await http.send(std::move(request));
    if (const auto* failure = std::get_if<HttpError>(&result))
        throw AuthError::network(failure->description());
    const auto& reply = std::get<HttpResponse>(result);
    if (!reply.isSuccess())
        throw errorFromReply(reply);
    // The reply lives inside result, which ends with this coroutine, so the caller gets a copy.
    co_return reply;
}

// Record needs a static fromJson that throws DecodeError. Because a bad body becomes a network
// error with status 0, AuthStore cannot take it for a 401 and sign the user out.
template <typename Record> Record decode(const HttpResponse& reply)
{
    try {
        return Record::fromJson(strict::parse(reply.body));
    } catch (const DecodeError&) {
        throw AuthError::network(unexpectedReply);
    }
}

HttpRequest request(const QByteArray& method, QUrl url, QString token = {})
{
    return HttpRequest{.kind = CallKind::account, .method = method, .url = std::move(url), .bearerToken = std::move(token)};
}

// "devices/pairings/<id>". An id that would name another path ("", ".", "..") is refused
// as the unexpected reply it came in; any other one is encoded whole, "/" and "?" included.
QUrl pairingURL(const Config& config, const QString& pairingId)
{
    const auto url = UrlPath::appendingSegment(UrlPath::appending(config.apiBaseURL(), "devices/pairings"), pairingId);
    if (!url)
        throw AuthError::network(unexpectedReply);
    return *url;
}

} // namespace

AuthClient::AuthClient(const Config& config, HttpClient& http, const DeviceInfo& device)
    : config_(&config)
    , http_(&http)
    , device_(&device)
{
}

QCoro::Task<QString> AuthClient::registerDevice() const
{
    HttpRequest call = request("POST", UrlPath::appending(config_->apiBaseURL(), "devices/register"));
    call.body = QByteArray::fromStdString(device_->registrationBody().dump());
    // Members are read only before this await. Afterwards the client may be gone, so code below it
    // must use locals alone.
    const HttpResponse reply = co_await send(*http_, std::move(call));
    co_return decode<RegisterResponse>(reply).token;
}

// A 401 from here makes AuthStore drop the device token, register again and call once more, so the
// status must reach it unchanged.
QCoro::Task<PairingStart> AuthClient::createPairing(QString deviceToken) const
{
    const HttpResponse reply = co_await send(
        *http_, request("POST", UrlPath::appending(config_->apiBaseURL(), "devices/pairings"), std::move(deviceToken)));
    co_return decode<PairingStart>(reply);
}

QCoro::Task<PairingPoll> AuthClient::pollPairing(QString pairingId, QString deviceToken) const
{
    // A refused id throws while the arguments are built, so no request is sent.
    const HttpResponse reply = co_await send(*http_, request("GET", pairingURL(*config_, pairingId), std::move(deviceToken)));
    co_return decode<PairingPoll>(reply);
}

QCoro::Task<> AuthClient::cancelPairing(QString pairingId, QString deviceToken) const
{
    co_await send(*http_, request("DELETE", pairingURL(*config_, pairingId), std::move(deviceToken)));
}

QCoro::Task<AccountResponse> AuthClient::fetchAccount(QString userToken) const
{
    const HttpResponse reply = co_await send(*http_, request("GET", UrlPath::appending(config_->apiBaseURL(), "me"), std::move(userToken)));
    co_return decode<AccountResponse>(reply);
}

QCoro::Task<> AuthClient::logout(QString userToken) const
{
    // The token comes from the caller because AuthStore has already removed it from the Keychain
    // by the time it calls this.
    co_await send(*http_, request("POST", UrlPath::appending(config_->apiBaseURL(), "auth/logout"), std::move(userToken)));
}

QCoro::Task<QString> AuthClient::handoffCode(QString userToken) const
{
    const HttpResponse reply = co_await send(*http_, request("POST", UrlPath::appending(config_->apiBaseURL(), "auth/handoff"), std::move(userToken)));
    co_return decode<HandoffResponse>(reply).code;
}

} // namespace tallomar
