/*
 * Answers the account routes from tables held in memory, which last as long as the object. A
 * device token from registerDevice() opens a pairing, approvePairing() connects it and stores a
 * user token in it, and pollPairing() hands that token over; userTokens_ then leads from the token
 * to the user for the account calls. No timer runs: a pending pairing is compared with now_() when
 * it is looked up or approved. credit() adds to the figures that me() and daily() report.
 */
#include "tools/standin/AccountBackend.h"

#include "tools/standin/Server.h"

#include <QTimeZone>
#include <QUrl>
#include <QUuid>

namespace standin {
namespace {

using nlohmann::json;

// Id128 writes 32 hex digits without braces or hyphens, so "user-" gives a token of 37 characters.
QString newToken(const char* prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// Converting to UTC first makes the text end in "Z", as in 2025-03-01T10:00:00Z, so a reader in
// another zone gets the same instant.
std::string isoText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODate).toStdString();
}

Response unauthorised()
{
    return Response::error(401, "No autorizado", "unauthorized");
}

Response noContent()
{
    return Response{204, {}, {}};
}

// Form servers read "+" in a query as a blank.
std::optional<QString> formValue(const QString& query, const QString& key)
{
    // The first pair with the key wins. A key with nothing after it gives an empty value, not
    // nullopt, so "days=" does not fall back to the default and daily() refuses it.
    for (const QString& pair : query.split('&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf('=');
        const QString name = pair.left(equals < 0 ? pair.size() : equals);
        if (QUrl::fromPercentEncoding(name.toUtf8()) != key)
            continue;
        QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        // Must come before the percent decoding, or a real plus sign would be lost: "Etc/GMT%2B3"
        // has to end as "Etc/GMT+3", while "a+b" becomes "a b".
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return std::nullopt;
}

// A null value leaves the key out altogether instead of sending it as null.
void putOptional(json& object, const char* key, const json& value)
{
    if (!value.is_null())
        object[key] = value;
}

} // namespace

AccountBackend::AccountBackend(std::function<QDateTime()> now) : now_(std::move(now))
{
    // The default user exists from the start, since issueUserToken(), approvePairing() and
    // credit() fall back on its id.
    addUser(User{.id = defaultUserId, .email = "ana@example.com"});
}

// The handlers hold a bare `this`, so this object must outlive the server's use of its routes. The
// part of the path matched by "*" reaches ownedPairing() as the first of the request's params.
void AccountBackend::registerRoutes(Server& server)
{
    server.route("POST", "devices/register", [this](const Request& r) { return registerDevice(r); });
    server.route("POST", "devices/pairings", [this](const Request& r) { return createPairing(r); });
    server.route("GET", "devices/pairings/*", [this](const Request& r) { return pollPairing(r); });
    server.route("DELETE", "devices/pairings/*", [this](const Request& r) { return cancelPairing(r); });
    server.route("GET", "me", [this](const Request& r) { return me(r); });
    server.route("GET", "me/earnings/daily", [this](const Request& r) { return daily(r); });
    server.route("POST", "auth/logout", [this](const Request& r) { return logout(r); });
    server.route("POST", "auth/handoff", [this](const Request& r) { return handoff(r); });
}

void AccountBackend::addUser(User user)
{
    // The id is copied first because arguments are evaluated in no fixed order, and the move could
    // empty user.id before it was read. An existing user with that id is replaced, earnings
    // included.
    const QString id = user.id;
    users_.insert(id, std::move(user));
}

// The pointer leads into the hash itself, so changes through it are kept, but it must not be held
// across an addUser(), which may move the entries.
AccountBackend::User* AccountBackend::user(const QString& id)
{
    const auto found = users_.find(id);
    return found == users_.end() ? nullptr : &*found;
}

QString AccountBackend::issueUserToken(const QString& userId)
{
    const QString token = newToken("user-");
    userTokens_.insert(token, userId);
    return token;
}

bool AccountBackend::approvePairing(const QString& pairingId, const QString& userId)
{
    auto found = pairings_.find(pairingId);
    User* owner = user(userId);
    if (found == pairings_.end() || !owner)
        return false;
    Pairing& pairing = *found;
    // Approval does not pass through ownedPairing(), so it applies expiry itself. The limit is
    // exclusive: with 600 seconds, a pairing opened at 12:00:00 can no longer be approved at
    // 12:10:00.
    if (pairing.status == "pending" && now_() >= pairing.expiresAt)
        pairing.status = "expired";
    if (pairing.status != "pending")
        return false;
    pairing.status = "connected";
    pairing.userToken = issueUserToken(userId);
    // The session counts from the approval, not from when the pairing was opened.
    pairing.sessionExpiresAt = now_().addDays(sessionDays_);
    // An unknown device token yields an empty id, which is not listed. The contains() check keeps
    // a device that pairs again from appearing twice.
    const QString deviceId = devices_.value(pairing.deviceToken).deviceId;
    if (!deviceId.isEmpty() && !owner->deviceIds.contains(deviceId))
        owner->deviceIds.append(deviceId);
    return true;
}

void AccountBackend::credit(const QString& deviceToken, qint64 impressions, qint64 micros, const QTimeZone& zone)
{
    QString userId = defaultUserId;
    for (const Pairing& pairing : std::as_const(pairings_)) {
        // After a logout the token is gone from userTokens_, so the lookup returns the id held so
        // far and the earnings do not follow the old session.
        if (pairing.deviceToken == deviceToken && pairing.status == "connected")
            userId = userTokens_.value(pairing.userToken, userId);
    }
    User* owner = user(userId);
    if (!owner)
        return;
    owner->balanceMicros += micros;
    owner->totalImpressions += impressions;
    // The zone decides the row: at 23:30 UTC, a zone one hour ahead already books to the next
    // date. The first credit of a day creates its row with zeros.
    Day& today = owner->daily[now_().toTimeZone(zone).date()];
    today.amountMicros += micros;
    today.impressions += impressions;
}

QString AccountBackend::pairingStatus(const QString& pairingId) const
{
    const auto found = pairings_.constFind(pairingId);
    if (found == pairings_.constEnd())
        return {};
    // Being const, this reports the expiry without storing it; the stored status changes in
    // ownedPairing() or approvePairing().
    if (found->status == "pending" && now_() >= found->expiresAt)
        return "expired";
    return found->status;
}

const AccountBackend::Device* AccountBackend::authorisedDevice(const Request& request) const
{
    const auto found = devices_.constFind(request.bearerToken());
    return found == devices_.constEnd() ? nullptr : &*found;
}

// Null also when the token is known but its user id is not in users_.
AccountBackend::User* AccountBackend::authorisedUser(const Request& request)
{
    const auto found = userTokens_.constFind(request.bearerToken());
    return found == userTokens_.constEnd() ? nullptr : user(*found);
}

AccountBackend::Pairing* AccountBackend::ownedPairing(const Request& request, const QString& deviceToken)
{
    if (request.params.isEmpty())
        return nullptr;
    auto found = pairings_.find(request.params.first());
    // Another device's pairing looks just like an unknown one, so the caller answers 404 to both
    // and does not reveal that it exists.
    if (found == pairings_.end() || found->deviceToken != deviceToken)
        return nullptr;
    if (found->status == "pending" && now_() >= found->expiresAt)
        found->status = "expired";
    return &*found;
}

Response AccountBackend::registerDevice(const Request& request)
{
    // With exceptions turned off, malformed JSON gives a discarded value, which fails the
    // is_object() test below and ends as a 400.
    const json body = json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
    // The order matters: operator[] on a const object needs the key to be present, and get_ref()
    // needs a string.
    if (!body.is_object() || !body.contains("deviceId") || !body["deviceId"].is_string()
        || body["deviceId"].get_ref<const std::string&>().empty())
        return Response::error(400, "Falta la descripción del equipo", "bad_request");
    const QString deviceId = QString::fromStdString(body["deviceId"].get<std::string>());
    const QString token = newToken("device-");
    // Registering again adds another token and leaves the earlier ones working, while the
    // description kept by device id is replaced.
    devices_.insert(token, Device{deviceId, body});
    descriptions_.insert(deviceId, body);
    // Called after the insertions, so a listener that asks knowsDeviceToken() already gets true.
    if (onDeviceRegistered)
        onDeviceRegistered(token);
    return Response::json(200, {{"token", token.toStdString()}});
}

Response AccountBackend::createPairing(const Request& request)
{
    if (!authorisedDevice(request))
        return unauthorised();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDateTime expiresAt = now_().addSecs(pairingSeconds_);
    pairings_.insert(id, Pairing{request.bearerToken(), expiresAt});
    // The hash has no order of its own; this list keeps the order of creation for pairingIds().
    pairingOrder_.append(id);
    return Response::json(200, {{"pairingId", id.toStdString()}, {"expiresAt", isoText(expiresAt)}});
}

Response AccountBackend::pollPairing(const Request& request)
{
    if (!authorisedDevice(request))
        return unauthorised();
    const Pairing* pairing = ownedPairing(request, request.bearerToken());
    if (!pairing)
        return Response::error(404, "Vinculación no encontrada", "not_found");
    json reply{{"status", pairing->status.toStdString()}};
    if (pairing->status == "connected") {
        reply["token"] = pairing->userToken.toStdString();
        reply["expiresAt"] = isoText(pairing->sessionExpiresAt);
        // Once the user has logged out, the token leads to no user, user() returns null and
        // "onboarded" is left out, as it is when the user has no value for it.
        if (const User* owner = user(userTokens_.value(pairing->userToken)); owner && owner->onboarded)
            reply["onboarded"] = *owner->onboarded;
    }
    return Response::json(200, reply);
}

Response AccountBackend::cancelPairing(const Request& request)
{
    if (!authorisedDevice(request))
        return unauthorised();
    Pairing* pairing = ownedPairing(request, request.bearerToken());
    if (!pairing)
        return Response::error(404, "Vinculación no encontrada", "not_found");
    // Only a waiting pairing changes. Cancelling a connected, expired or already cancelled one
    // still answers 204 and leaves its status alone.
    if (pairing->status == "pending")
        pairing->status = "cancelled";
    return noContent();
}

json AccountBackend::accountRecord(const User& owner) const
{
    json user{{"id", owner.id.toStdString()},
              {"email", owner.email.toStdString()},
              {"isStudent", owner.isStudent},
              {"status", owner.status.toStdString()}};
    if (owner.onboarded)
        user["onboarded"] = *owner.onboarded;

    json devices = json::array();
    for (const QString& deviceId : owner.deviceIds) {
        // A device set up by a test without registering has no description.
        const json described = descriptions_.value(deviceId, json::object());
        json device{{"deviceUuid", deviceId.toStdString()}};
        // A field missing from the registration comes back as null and is dropped by
        // putOptional(). value() needs an object, which registerDevice() ensures by refusing any
        // other body.
        for (const char* key : {"marketingName", "chip", "memoryGb", "osVersion", "appVersion"})
            putOptional(device, key, described.value(key, json()));
        devices.push_back(device);
    }

    json earnings{{"balanceMicros", owner.balanceMicros}, {"totalImpressions", owner.totalImpressions}};
    if (owner.payoutsEnabled)
        earnings["payoutsEnabled"] = *owner.payoutsEnabled;
    return json{{"user", user}, {"devices", devices}, {"earnings", earnings}};
}

Response AccountBackend::me(const Request& request)
{
    const User* owner = authorisedUser(request);
    if (!owner)
        return unauthorised();
    return Response::json(200, accountRecord(*owner));
}

Response AccountBackend::daily(const Request& request)
{
    const User* owner = authorisedUser(request);
    if (!owner)
        return unauthorised();
    bool numeric = false;
    const int days = formValue(request.query, "days").value_or("7").toInt(&numeric);
    // Text that is no number gives 0 and numeric false, so it is refused along with 0 and 32. Only
    // a missing "days" means 7.
    if (!numeric || days < 1 || days > 31)
        return Response::error(400, "Número de días no válido", "bad_request");
    const QTimeZone zone(formValue(request.query, "tz").value_or("UTC").toUtf8());
    if (!zone.isValid())
        return Response::error(400, "Zona horaria no válida", "bad_timezone");

    const QDate today = now_().toTimeZone(zone).date();
    json rows = json::array();
    // Counts down so that the oldest day comes first and today last: days=3 on 2025-03-10 gives
    // the 8th, 9th and 10th. Days without earnings get a row of zeros, so the number of rows
    // equals the number asked for.
    for (int back = days - 1; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        const Day figures = owner->daily.value(day);
        rows.push_back({{"day", day.toString("yyyy-MM-dd").toStdString()},
                        {"amountMicros", figures.amountMicros},
                        {"impressions", figures.impressions}});
    }
    return Response::json(200, {{"days", rows}});
}

Response AccountBackend::logout(const Request& request)
{
    if (!authorisedUser(request))
        return unauthorised();
    // Only the token used for this call ends; other tokens of the same user keep working.
    userTokens_.remove(request.bearerToken());
    return noContent();
}

Response AccountBackend::handoff(const Request& request)
{
    if (!authorisedUser(request))
        return unauthorised();
    // The code is the first 12 of 32 hex digits, and it stays in the set until redeemHandoffCode()
    // removes it.
    const QString code = QUuid::createUuid().toString(QUuid::Id128).left(12);
    handoffCodes_.insert(code);
    return Response::json(200, {{"code", code.toStdString()}});
}

} // namespace standin
