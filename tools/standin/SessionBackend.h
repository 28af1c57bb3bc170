#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Request.h"
#include "tools/standin/Response.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace standin {

// "session/start", "session/ping" and "session/end" as the earnings server answers them.
// Each device token has its own balance and its own place in the list of ads; seconds count
// towards an impression until `impressionSeconds` of them complete one, which credits
// `microsPerImpression` and moves that device on to the next ad.
class SessionBackend final : public Backend {
public:
    struct Session {
        QString id;
        QString deviceToken;
        qint64 lastSeq = 0;
        qint64 pendingSeconds = 0;
        bool ended = false;
        bool adWithdrawn = false; // the last answer was "no inventory": the next ad goes with the next ping
    };

    SessionBackend();

    void registerRoutes(Server& server) override;

    void addDeviceToken(const QString& token);
    bool knowsDeviceToken(const QString& token) const { return deviceTokens_.contains(token); }

    void setPingSeconds(qint64 seconds) { pingSeconds_ = seconds; }
    void setImpressionSeconds(qint64 seconds) { impressionSeconds_ = seconds; }
    void setMicrosPerImpression(qint64 micros) { microsPerImpression_ = micros; }
    // While capped, pings credit nothing and answer "capped": true.
    void setCapped(bool capped) { capped_ = capped; }
    // Served in turn; an empty list answers every start with 503 (no inventory), and every ping
    // too, after crediting the impressions its seconds complete.
    void setAds(std::vector<nlohmann::json> ads) { ads_ = std::move(ads); }
    const std::vector<nlohmann::json>& ads() const { return ads_; }

    // Told of the impressions each ping completes, so that an account may be credited too.
    std::function<void(const QString& deviceToken, qint64 impressions, qint64 micros)> onCredited;

    qint64 balanceMicros(const QString& deviceToken) const { return devices_.value(deviceToken).balanceMicros; }
    qint64 impressionsCompleted(const QString& deviceToken) const { return devices_.value(deviceToken).impressions; }
    std::optional<Session> session(const QString& id) const;
    // Ids in the order the sessions were started.
    QStringList sessionIds() const { return order_; }

private:
    struct Device {
        qint64 balanceMicros = 0;
        qint64 impressions = 0;
        qsizetype adIndex = 0;
    };

    Response start(const Request& request);
    Response ping(const Request& request);
    Response end(const Request& request);
    Response noInventory(const Device& device, qint64 completed) const;
    // The caller's device token, or none when the request is not from a known device.
    std::optional<QString> authorisedDevice(const Request& request) const;
    // The session named by the body's "sessionId", owned by `token`; none when unknown.
    Session* openSession(const nlohmann::json& body, const QString& token);
    const nlohmann::json& currentAd(const Device& device) const;

    QSet<QString> deviceTokens_;
    QHash<QString, Device> devices_;
    QHash<QString, Session> sessions_;
    QStringList order_;
    std::vector<nlohmann::json> ads_;
    qint64 pingSeconds_ = 60;
    qint64 impressionSeconds_ = 60;
    qint64 microsPerImpression_ = 1500;
    bool capped_ = false;
};

} // namespace standin
