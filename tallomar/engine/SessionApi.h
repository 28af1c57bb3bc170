#pragma once

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tallomar {

class Config;
class HttpClient;

// The three session requests: POST "session/start", "session/ping" and "session/end" below
// the API base, with the device token and the app version. Nothing is retried and nothing is
// kept between requests.
class SessionApi {
public:
    SessionApi(HttpClient& client, const Config& config);

    // Reply is StartResponse, PingResponse or EndResponse. Throws ClockError for a status
    // outside 200–299; HttpError when no reply came; DecodeError when a success reply does not
    // read as Reply; nlohmann::json::exception when `body` does not serialise.
    // The client and config are used only before the transfer is awaited.
    template <typename Reply>
    QCoro::Task<Reply> post(QString path, std::optional<nlohmann::json::object_t> body, QString deviceToken);

private:
    HttpClient& client_;
    const Config& config_;
};

} // namespace tallomar
