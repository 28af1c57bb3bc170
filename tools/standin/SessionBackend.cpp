/*
 * Runs ad sessions for known device tokens: start opens a session with an ad, pings turn reported
 * seconds into impressions and balance, and end closes it. Left-over seconds and the last sequence
 * number belong to the session, while balance, impressions and ad position belong to the device
 * and so outlast it. Each handler checks the token first; ping and end then check the body before
 * they look up the session. ads_ may become empty while sessions are open, and ping has its own
 * path for that.
 */
#include "tools/standin/SessionBackend.h"

#include "tools/standin/Server.h"

#include <QUuid>
#include <cstdint>
#include <limits>

namespace standin {

namespace {

using nlohmann::json;

// No ping reports more than a day.
constexpr qint64 maxSecondsPerPing = 24 * 60 * 60;
constexpr qint64 noInventoryRetrySeconds = 120;

// Two ads, so that rotation shows a change. The second leaves out the window colours, body and
// media, which gives clients a short ad to deal with as well as a full one.
std::vector<json> defaultAds()
{
    return {
        {
            {"id", "standin-aurora"},
            {"sponsorName", "Café Aurora"},
            {"tagline", "Tostado esta mañana, a dos calles de ti"},
            {"clickURL", "https://example.com/aurora"},
            {"accentHex", "#C8553D"},
            {"bgHex", "#1F2933"},
            {"titleHex", "#FFFFFF"},
            {"taglineHex", "#D9E2EC"},
            {"windowBgHex", "#FFF8F0"},
            {"windowTitleHex", "#1F2933"},
            {"windowBodyHex", "#52606D"},
            {"buttonBgHex", "#C8553D"},
            {"buttonTextHex", "#FFFFFF"},
            {"body", "Granos de origen, tostados cada mañana. Pide desde la app y recoge sin esperar."},
            {"media", {{"kind", "image"}, {"url", "https://example.com/aurora/taza.png"}}},
        },
        {
            {"id", "standin-brisa"},
            {"sponsorName", "Brisa Libros"},
            {"tagline", "Tu próxima lectura, a domicilio"},
            {"clickURL", "https://example.com/brisa"},
            {"accentHex", "#2A9D8F"},
        },
    };
}

// Gives nothing for broken JSON and also for valid JSON that isn't an object, so callers can look
// up keys directly.
std::optional<json> jsonObject(const QByteArray& body)
{
    json parsed = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// Accepts whole numbers only: 5 passes, 5.0 and "5" don't. Values above the signed 64-bit maximum
// are parsed as unsigned and refused, since the conversion would turn them into negative numbers.
std::optional<qint64> integerField(const json& body, const char* key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number_integer())
        return std::nullopt;
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return found->get<qint64>();
}

bool hasString(const json& body, const char* key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string();
}

Response badRequest(const QString& message)
{
    return Response::error(400, message, "bad_request");
}

} // namespace

SessionBackend::SessionBackend() : ads_(defaultAds()) {}

void SessionBackend::registerRoutes(Server& server)
{
    server.route("POST", "session/start", [this](const Request& request) { return start(request); });
    server.route("POST", "session/ping", [this](const Request& request) { return ping(request); });
    server.route("POST", "session/end", [this](const Request& request) { return end(request); });
}

void SessionBackend::addDeviceToken(const QString& token)
{
    deviceTokens_.insert(token);
}

// Returns a copy, so later pings don't show in it; ask again for the current state.
std::optional<SessionBackend::Session> SessionBackend::session(const QString& id) const
{
    if (!sessions_.contains(id))
        return std::nullopt;
    return sessions_.value(id);
}

// The token doubles as the device's key in devices_ and as the owner's mark in its sessions.
std::optional<QString> SessionBackend::authorisedDevice(const Request& request) const
{
    const QString token = request.bearerToken();
    if (token.isEmpty() || !deviceTokens_.contains(token))
        return std::nullopt;
    return token;
}

// Callers must have checked with hasString() that sessionId is there. An unknown session, another
// device's and an ended one all give null, so the client gets the same 404 for each. The pointer
// leads into sessions_, so changes made through it are kept; don't hold it across an insertion.
SessionBackend::Session* SessionBackend::openSession(const json& body, const QString& token)
{
    auto found = sessions_.find(QString::fromStdString(body["sessionId"].get<std::string>()));
    if (found == sessions_.end() || found->deviceToken != token || found->ended)
        return nullptr;
    return &*found;
}

// Needs a non-empty ads_, or the remainder divides by zero. The index only grows and is wrapped
// here: with two ads, index 3 gives the second one.
const json& SessionBackend::currentAd(const Device& device) const
{
    return ads_[std::size_t(device.adIndex) % ads_.size()];
}

Response SessionBackend::start(const Request& request)
{
    const auto token = authorisedDevice(request);
    if (!token)
        return Response::error(401, "unknown device", "invalid_device_token");
    // Comes before the session is created, so a refused start leaves none behind, and currentAd()
    // below has an ad to return.
    if (ads_.empty())
        return Response::error(503, "no sponsors right now", "no_inventory", {{"retryAfterSeconds", noInventoryRetrySeconds}});

    Session session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.deviceToken = *token;
    sessions_.insert(session.id, session);
    order_.append(session.id);
    // The ad position is the device's, so a new session goes on from the ad the last one reached.
    return Response::json(200, {
        {"sessionId", session.id.toStdString()},
        {"ad", currentAd(devices_[*token])},
        {"pingSeconds", pingSeconds_},
        {"impressionSeconds", impressionSeconds_},
    });
}

Response SessionBackend::ping(const Request& request)
{
    const auto token = authorisedDevice(request);
    if (!token)
        return Response::error(401, "unknown device", "invalid_device_token");
    const auto body = jsonObject(request.body);
    const auto seq = body ? integerField(*body, "seq") : std::nullopt;
    const auto eligible = body ? integerField(*body, "eligibleSeconds") : std::nullopt;
    if (!body || !hasString(*body, "sessionId") || !seq || !eligible || !body->contains("interrupted")
        || !(*body)["interrupted"].is_boolean())
        return badRequest("expected sessionId, seq, eligibleSeconds and interrupted");
    if (*eligible < 0 || *eligible > maxSecondsPerPing)
        return badRequest("eligibleSeconds out of range");

    Session* session = openSession(*body, *token);
    if (!session)
        return Response::error(404, "no such session", "session_not_found");
    // Numbers must rise but may skip: after 4, another 4 gets 409 with expectedAbove 4, while 7 is
    // accepted.
    if (*seq <= session->lastSeq)
        return Response::error(409, "sequence number already used", "stale_seq", {{"expectedAbove", session->lastSeq}});
    // Stored before the inventory check, so a ping answered with 503 uses up its number too. The
    // client needs a higher one to report those seconds again.
    session->lastSeq = *seq;

    Device& device = devices_[*token];
    // An interruption discards the seconds carried over from earlier pings; those reported in this
    // ping still count.
    qint64 pending = (*body)["interrupted"].get<bool>() ? 0 : session->pendingSeconds;
    const qint64 credited = capped_ ? 0 : *eligible;
    qint64 completed = 0;
    // With 30 seconds per impression, 20 pending and 45 credited make 65: two impressions, with 5
    // carried over. Zero turns impressions off and avoids dividing by it.
    if (impressionSeconds_ > 0) {
        pending += credited;
        completed = pending / impressionSeconds_;
        pending %= impressionSeconds_;
    }
    // pending is still a local value here, so returning early leaves the session's stored seconds
    // as they were. If 20 were stored and 5 more complete nothing, 20 remain. When something is
    // completed, it is credited below and the 503 reports it.
    if (ads_.empty()) {
        session->adWithdrawn = true;
        // Seconds that complete nothing are left for the client to report again.
        if (completed == 0)
            return noInventory(device, 0);
    }
    session->pendingSeconds = pending;
    device.impressions += completed;
    device.balanceMicros += completed * microsPerImpression_;
    // Runs after the balance is raised and before the reply is built, and only when something was
    // completed.
    if (completed > 0 && onCredited)
        onCredited(*token, completed, completed * microsPerImpression_);
    if (ads_.empty())
        return noInventory(device, completed);

    json reply = {
        {"creditedSeconds", credited},
        {"impressionsCompleted", completed},
        {"pendingSeconds", session->pendingSeconds},
        {"balanceMicros", device.balanceMicros},
        {"capped", capped_},
        {"nextPingSeconds", pingSeconds_},
    };
    // Moves on one ad per impression: from index 0 with three ads, two impressions lead to the
    // third.
    if (completed > 0 && ads_.size() > 1)
        device.adIndex += completed;
    // A new ad is sent after a rotation or once ads are back after a withdrawal. Otherwise the
    // reply has no "ad" key.
    if ((completed > 0 && ads_.size() > 1) || session->adWithdrawn) {
        session->adWithdrawn = false;
        reply["ad"] = currentAd(device);
    }
    return Response::json(200, reply);
}

Response SessionBackend::noInventory(const Device& device, qint64 completed) const
{
    json extra = {{"retryAfterSeconds", noInventoryRetrySeconds}, {"balanceMicros", device.balanceMicros}};
    // Present only when this ping was credited despite the empty inventory; without it, the client
    // can tell that its seconds were not taken.
    if (completed > 0)
        extra["impressionsCompleted"] = completed;
    return Response::error(503, "no sponsors right now", "no_inventory", extra);
}

Response SessionBackend::end(const Request& request)
{
    const auto token = authorisedDevice(request);
    if (!token)
        return Response::error(401, "unknown device", "invalid_device_token");
    const auto body = jsonObject(request.body);
    if (!body || !hasString(*body, "sessionId"))
        return badRequest("expected sessionId");
    Session* session = openSession(*body, *token);
    if (!session)
        return Response::error(404, "no such session", "session_not_found");
    // The session stays in sessions_, so session() can still return it, but openSession() refuses
    // it: a later ping or a second end gets 404. Seconds still pending are not credited.
    session->ended = true;
    return Response::json(200, {{"ok", true}});
}

} // namespace standin
