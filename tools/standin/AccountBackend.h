#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Request.h"
#include "tools/standin/Response.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace standin {

// The account endpoints and the user's earnings as the server answers them: devices register
// and get a device token; a device opens pairings, which a user approves (approvePairing(),
// as the pairing page would), and the device's poll then hands it a user token; "me",
// "me/earnings/daily", "auth/logout" and "auth/handoff" take a user token. A missing or
// unknown token answers 401. Query values are read as form servers read them ("+" a space).
class AccountBackend final : public Backend {
public:
    struct Day {
        qint64 amountMicros = 0;
        qint64 impressions = 0;
    };
    struct User {
        QString id;
        QString email;
        bool isStudent = false;
        QString status = "active";
        std::optional<bool> onboarded = true;
        qint64 balanceMicros = 0;
        qint64 totalImpressions = 0;
        std::optional<bool> payoutsEnabled = false;
        QMap<QDate, Day> daily{};
        QStringList deviceIds{};
    };

    static constexpr const char* defaultUserId = "standin-user";

    // `now` is the server's clock (pairing expiry, session expiry, "today" of the daily rows).
    explicit AccountBackend(std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); });

    void registerRoutes(Server& server) override;

    // Told of each device token handed out, so that other endpoints can accept it.
    std::function<void(const QString& deviceToken)> onDeviceRegistered;

    void setPairingSeconds(qint64 seconds) { pairingSeconds_ = seconds; }
    void setSessionDays(qint64 days) { sessionDays_ = days; }

    void addUser(User user);
    // Null for an unknown id.
    User* user(const QString& id);
    // A user token for that user, as a completed pairing would give.
    QString issueUserToken(const QString& userId = defaultUserId);
    bool knowsUserToken(const QString& token) const { return userTokens_.contains(token); }
    bool knowsDeviceToken(const QString& token) const { return devices_.contains(token); }

    // The user approves a waiting pairing; false when it is unknown, no longer waiting or
    // the user does not exist.
    bool approvePairing(const QString& pairingId, const QString& userId = defaultUserId);
    // What a device's sessions earned goes to the user it is connected to (the default user
    // when it was never paired), on the server's today in `zone`.
    void credit(const QString& deviceToken, qint64 impressions, qint64 micros, const QTimeZone& zone);
    // "pending", "connected", "cancelled", "expired"; empty for an unknown id.
    QString pairingStatus(const QString& pairingId) const;
    QStringList pairingIds() const { return pairingOrder_; }
    // A code from "auth/handoff" is good for one sign-in.
    bool redeemHandoffCode(const QString& code) { return handoffCodes_.remove(code); }

private:
    struct Device {
        QString deviceId;
        nlohmann::json description;
    };
    struct Pairing {
        QString deviceToken;
        QDateTime expiresAt;
        QString status = "pending";
        QString userToken{};
        QDateTime sessionExpiresAt{};
    };

    Response registerDevice(const Request& request);
    Response createPairing(const Request& request);
    Response pollPairing(const Request& request);
    Response cancelPairing(const Request& request);
    Response me(const Request& request);
    Response daily(const Request& request);
    Response logout(const Request& request);
    Response handoff(const Request& request);

    const Device* authorisedDevice(const Request& request) const;
    User* authorisedUser(const Request& request);
    // The pairing in the path, when it belongs to the calling device; expiry applied.
    Pairing* ownedPairing(const Request& request, const QString& deviceToken);
    nlohmann::json accountRecord(const User& user) const;

    std::function<QDateTime()> now_;
    QHash<QString, Device> devices_;         // by device token
    QHash<QString, nlohmann::json> descriptions_; // by device id, the latest registration
    QHash<QString, Pairing> pairings_;       // by pairing id
    QStringList pairingOrder_;
    QHash<QString, User> users_;             // by user id
    QHash<QString, QString> userTokens_;     // token to user id
    QSet<QString> handoffCodes_;
    qint64 pairingSeconds_ = 600;
    qint64 sessionDays_ = 30;
};

} // namespace standin
