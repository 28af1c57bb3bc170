#pragma once

#include "tallomar/core/Ad.h"
#include "tallomar/engine/SessionApi.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Clock;
}

namespace tallomar {

class ClockError;
class Config;
class HttpClient;
class Keychain;

// The earning session with the server. The engine hands it every second, counted or not;
// it opens a session on the first counted one, pings the counted seconds at the server's
// interval and turns every refusal into a phase and, where one is called for, a back-off.
// Main thread only. The device token is read from the Keychain for each request.
class SessionClock final : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, running, noInventory, needsAccount, capped, offline };
    // The case name: "idle", "noInventory", …
    static QString phaseName(Phase phase);

    SessionClock(HttpClient& http, const Config& config, Keychain& keychain, const platform::Clock& clock,
                 QObject* parent = nullptr);

    // Published: changed() follows every assignment, also of an equal value.
    Phase phase() const { return phase_; }
    // Present only while the phase is capped: when the last capped answer came (wall time).
    const std::optional<QDateTime>& cappedAt() const { return cappedAt_; }
    const std::optional<Ad>& ad() const { return ad_; }
    qint64 balanceMicros() const { return balanceMicros_; }
    const std::optional<QString>& lastServerMessage() const { return lastServerMessage_; }

    const std::optional<QString>& sessionID() const { return sessionID_; }
    qint64 seq() const { return seq_; }
    double localEligibleSeconds() const { return localEligibleSeconds_; }
    qint64 serverPendingSeconds() const { return serverPendingSeconds_; }
    bool interruptedSinceLastPing() const { return interruptedSinceLastPing_; }
    double secondsSinceLastPing() const { return secondsSinceLastPing_; }
    double pingSeconds() const { return pingSeconds_; }
    double impressionSeconds() const { return impressionSeconds_; }
    // On the monotonic clock: no start or ping goes out before it.
    const std::optional<double>& nextAttemptAt() const { return nextAttemptAt_; }
    bool inFlight() const { return inFlight_; }
    qint64 generation() const { return generation_; }

    // One second, counted or not; may start a start or ping request.
    void tick(bool eligible);
    // Ends the server session without waiting for it and resets; replies still on their way
    // are dropped.
    void suspend();
    // "fase=running ses=1a2b3c4d seq=3 elig=12 pend=40 saldo=4500µ"
    QString debugLine() const;

    // Called with the impressions a reply completed (1 or more) and the balance.
    std::function<void(qint64 completedImpressions, qint64 balanceMicros)> onImpressions;
    // The server refused the device token (401); the token is already deleted.
    std::function<void()> onDeviceTokenRejected;
    // The server wants the account session renewed (403 "mac_session_required").
    std::function<void()> onMacSessionGone;

Q_SIGNALS:
    void changed();

private:
    bool shouldTalk(bool eligible) const;
    QCoro::Task<> talk();
    QCoro::Task<> startSession();
    QCoro::Task<> sendPing();
    QCoro::Task<> endSession(QString sessionId, QString deviceToken);
    // A refusal goes by its status; any other failure sends the clock offline.
    void fail(const std::optional<ClockError>& refusal, const QString& failure);
    void handle(const ClockError& error);
    void dropSession();
    // A new session, or none: no pings sent, nothing counted, no back-off.
    void resetRun();
    void goOffline(const QString& message);
    std::optional<QString> deviceToken() const;
    double secondsFromNow(double seconds) const;

    void setPhase(Phase phase);
    void setCappedAt(std::optional<QDateTime> cappedAt);
    void setAd(std::optional<Ad> ad);
    void setBalanceMicros(qint64 balanceMicros);
    void setLastServerMessage(std::optional<QString> message);

    SessionApi api_;
    Keychain& keychain_;
    const platform::Clock& clock_;

    Phase phase_ = Phase::idle;
    std::optional<QDateTime> cappedAt_;
    std::optional<Ad> ad_;
    qint64 balanceMicros_ = 0;
    std::optional<QString> lastServerMessage_;

    std::optional<QString> sessionID_;
    qint64 seq_ = 0;
    double localEligibleSeconds_ = 0;
    qint64 serverPendingSeconds_ = 0;
    bool interruptedSinceLastPing_ = false;
    double secondsSinceLastPing_ = 0;
    double pingSeconds_ = 60;
    double impressionSeconds_;
    std::optional<double> nextAttemptAt_;
    bool inFlight_ = false;
    qint64 generation_ = 0;
};

} // namespace tallomar
