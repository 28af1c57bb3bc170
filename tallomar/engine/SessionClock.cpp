/*
 * Runs the earning session as a state machine driven by tick(), which counts a second and, when
 * shouldTalk() agrees, starts a single start or ping request. The reply either updates the counts,
 * ad, balance and phase or goes through fail(), which picks the next phase and back-off. inFlight_
 * keeps starts and pings from overlapping, and generation_ marks replies that a suspend() has made
 * stale. Because the coroutines resume later, each checks that the clock still exists before
 * touching a member again.
 */
#include "tallomar/engine/SessionClock.h"

#include "platform/Clock.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/HttpError.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/engine/ClockError.h"
#include "tallomar/engine/EndResponse.h"
#include "tallomar/engine/PingResponse.h"
#include "tallomar/engine/StartResponse.h"

#include <QPointer>
#include <cmath>
#include <limits>

namespace tallomar {

namespace {

constexpr qint64 largestSeq = std::numeric_limits<qint64>::max();
constexpr double offlineBackOffSeconds = 15;
constexpr double throttledBackOffSeconds = 10;
constexpr double noInventoryBackOffSeconds = 120;

// What became of one request: a reply, a refusal, or a failure with its description.
template <typename Reply> struct Outcome {
    // A refusal carries a status for handle() to act on; a failure is only a text and leads to the
    // offline phase.
    std::optional<Reply> reply;
    std::optional<ClockError> refusal;
    QString failure;
};

// `api` is only used before the transfer is awaited, so its owner may go meanwhile.
template <typename Reply>
QCoro::Task<Outcome<Reply>> attempt(SessionApi& api, QString path, std::optional<nlohmann::json::object_t> body,
                                    QString deviceToken)
{
    Outcome<Reply> outcome;
    // The exceptions listed here become values, so that callers can check for a destroyed clock or
    // a stale generation before they react to a failure.
    try {
        outcome.reply = co_await api.post<Reply>(std::move(path), std::move(body), std::move(deviceToken));
    } catch (const ClockError& refusal) {
        outcome.refusal = refusal;
    } catch (const HttpError& failure) {
        outcome.failure = failure.description();
    } catch (const std::exception& failure) {
        outcome.failure = QString::fromUtf8(failure.what());
    }
    co_return outcome;
}

template <typename Callback, typename... Args> void call(const Callback& callback, Args... args)
{
    // A copy, so that a callback may replace itself or drop the clock.
    if (Callback copy = callback)
        copy(args...);
}

} // namespace

QString SessionClock::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::idle: return "idle";
    case Phase::running: return "running";
    case Phase::noInventory: return "noInventory";
    case Phase::needsAccount: return "needsAccount";
    case Phase::capped: return "capped";
    case Phase::offline: return "offline";
    }
    // Reached only by a value outside the enum.
    return {};
}

// The configured impression length holds until the first start reply replaces it.
SessionClock::SessionClock(HttpClient& http, const Config& config, Keychain& keychain, const platform::Clock& clock,
                           QObject* parent)
    : QObject(parent), api_(http, config), keychain_(keychain), clock_(clock),
      impressionSeconds_(config.impressionSeconds())
{
}

void SessionClock::tick(bool eligible)
{
    if (eligible) {
        // An interruption needs something to interrupt. After 30 counted seconds, one uncounted
        // second sets the flag and clears the 30; further uncounted seconds change nothing here.
        localEligibleSeconds_ += 1;
    } else if (localEligibleSeconds_ > 0 || serverPendingSeconds_ > 0) {
        interruptedSinceLastPing_ = true;
        localEligibleSeconds_ = 0;
        serverPendingSeconds_ = 0;
    }
    secondsSinceLastPing_ += 1;
    if (shouldTalk(eligible))
        talk();
}

bool SessionClock::shouldTalk(bool eligible) const
{
    if (inFlight_)
        return false;
    // Stands before the offline check, so the back-off holds there too.
    if (nextAttemptAt_ && clock_.monotonicSeconds() < *nextAttemptAt_)
        return false;
    // Offline retries on any tick, counted or not, and without waiting for the ping interval.
    if (phase_ == Phase::offline)
        return true;
    if (!sessionID_)
        return eligible;
    if (secondsSinceLastPing_ < pingSeconds_)
        return false;
    // A ping is due only with something to report: counted seconds or an interruption.
    if (localEligibleSeconds_ > 0)
        return true;
    return interruptedSinceLastPing_;
}

QCoro::Task<> SessionClock::talk()
{
    const QPointer<SessionClock> self(this);
    // Set before the first await, so that the next tick cannot start a second request. suspend()
    // leaves it set: a new session waits until the old request has finished.
    inFlight_ = true;
    if (sessionID_)
        co_await sendPing();
    else
        co_await startSession();
    if (self)
        inFlight_ = false;
}

QCoro::Task<> SessionClock::startSession()
{
    const auto token = deviceToken();
    if (!token) {
        // No back-off is set, so each later counted second looks for a token again.
        setPhase(Phase::needsAccount);
        co_return;
    }
    const QPointer<SessionClock> self(this);
    // Remembered now, because suspend() may raise generation_ while the request is out.
    const qint64 sentInGeneration = generation_;
    const auto outcome = co_await attempt<StartResponse>(api_, QStringLiteral("session/start"), std::nullopt, *token);
    if (!self)
        co_return;
    if (generation_ != sentInGeneration) {
        // Nobody will ping or end a session opened after a reset; close it on the server.
        if (outcome.reply) {
            // The token is read again, since it may have changed or gone during the request.
            if (const auto current = deviceToken())
                endSession(outcome.reply->sessionId, *current);
        }
        co_return;
    }
    if (!outcome.reply) {
        fail(outcome.refusal, outcome.failure);
        co_return;
    }
    const StartResponse& started = *outcome.reply;
    sessionID_ = started.sessionId;
    setAd(started.ad);
    pingSeconds_ = double(started.pingSeconds);
    impressionSeconds_ = double(started.impressionSeconds);
    // Drops the seconds counted before and during the start. With a ping interval of 60, the first
    // ping is due on the 60th tick from here.
    resetRun();
    setLastServerMessage(std::nullopt);
    setPhase(Phase::running);
}

QCoro::Task<> SessionClock::sendPing()
{
    if (!sessionID_)
        co_return;
    const auto token = deviceToken();
    // Nothing is changed, so the ping stays due and the next tick tries again.
    if (!token)
        co_return;
    // No higher sequence number exists: the session cannot carry another ping.
    if (seq_ == largestSeq) {
        dropSession();
        co_return;
    }
    const auto eligibleSeconds = qint64(std::floor(localEligibleSeconds_));
    // Not taken back on failure: if ping 4 is lost, the next goes out as 5.
    seq_ += 1;
    const QPointer<SessionClock> self(this);
    const qint64 sentInGeneration = generation_;
    nlohmann::json::object_t body{
        {"sessionId", sessionID_->toStdString()},
        {"seq", seq_},
        {"eligibleSeconds", eligibleSeconds},
        {"interrupted", interruptedSinceLastPing_},
    };
    const auto outcome = co_await attempt<PingResponse>(api_, QStringLiteral("session/ping"), std::move(body), *token);
    if (!self || generation_ != sentInGeneration)
        co_return;
    // Going offline keeps the counts: 60 seconds in a failed ping and 15 counted since go out as
    // 75 in the next.
    if (!outcome.reply) {
        fail(outcome.refusal, outcome.failure);
        co_return;
    }
    const PingResponse& pinged = *outcome.reply;
    // Seconds counted while the ping was out are not reported; the run goes on from here.
    localEligibleSeconds_ = 0;
    interruptedSinceLastPing_ = false;
    secondsSinceLastPing_ = 0;
    // While this is above zero, an uncounted second is an interruption even if nothing was counted
    // locally since the ping.
    serverPendingSeconds_ = pinged.pendingSeconds;
    setBalanceMicros(pinged.balanceMicros);
    pingSeconds_ = double(pinged.nextPingSeconds);
    if (pinged.ad)
        setAd(pinged.ad);
    nextAttemptAt_.reset();
    setLastServerMessage(std::nullopt);
    // A capped session goes on pinging, and each further capped reply renews the time.
    setPhase(pinged.capped ? Phase::capped : Phase::running);
    if (pinged.capped)
        setCappedAt(clock_.now());
    // Called last, when the new state is in place; the callback may destroy the clock, and no
    // member is used after it.
    if (pinged.impressionsCompleted >= 1)
        call(onImpressions, pinged.impressionsCompleted, pinged.balanceMicros);
}

// The strings are taken by value because the request outlives the call: suspend() clears
// sessionID_ right after it.
QCoro::Task<> SessionClock::endSession(QString sessionId, QString deviceToken)
{
    // Only the request goes on after this call returns; its outcome is of no use to anyone.
    nlohmann::json::object_t body{{"sessionId", sessionId.toStdString()}};
    co_await attempt<EndResponse>(api_, QStringLiteral("session/end"), std::move(body), std::move(deviceToken));
}

void SessionClock::suspend()
{
    // Raised first, so that a reply to any request now out is recognised as stale.
    generation_ += 1;
    if (sessionID_) {
        if (const auto token = deviceToken())
            endSession(*sessionID_, *token);
    }
    sessionID_.reset();
    setAd(std::nullopt);
    resetRun();
    setPhase(Phase::idle);
}

void SessionClock::resetRun()
{
    seq_ = 0;
    localEligibleSeconds_ = 0;
    serverPendingSeconds_ = 0;
    interruptedSinceLastPing_ = false;
    secondsSinceLastPing_ = 0;
    nextAttemptAt_.reset();
}

void SessionClock::fail(const std::optional<ClockError>& refusal, const QString& failure)
{
    if (refusal)
        handle(*refusal);
    else
        goOffline(failure);
}

void SessionClock::handle(const ClockError& error)
{
    setLastServerMessage(error.message);
    switch (error.status) {
    case 401:
        // Without the removal, the next counted second would start again with the refused token.
        keychain_.remove(Keychain::Key::deviceToken);
        sessionID_.reset();
        setAd(std::nullopt);
        setPhase(Phase::needsAccount);
        call(onDeviceTokenRejected);
        return;
    // Unlike after a 401, the token stays, and the next counted second tries a start with it.
    case 403:
        sessionID_.reset();
        setAd(std::nullopt);
        setPhase(Phase::needsAccount);
        if (error.code == QStringLiteral("mac_session_required"))
            call(onMacSessionGone);
        return;
    case 404:
        dropSession();
        return;
    // With `expectedAbove` 7, seq_ becomes 8 and sendPing() raises it to 9 before sending. The
    // comparison with largestSeq also keeps the addition from overflowing.
    case 409:
        // The next ping must go above `expectedAbove`; at the very top none can.
        if (error.expectedAbove && *error.expectedAbove < largestSeq)
            seq_ = *error.expectedAbove + 1;
        else
            dropSession();
        return;
    // Only the back-off is set; session, phase and counts stay, so the ping goes out once the wait
    // is over.
    case 429:
        nextAttemptAt_ = secondsFromNow(error.retryAfter ? double(*error.retryAfter) : throttledBackOffSeconds);
        return;
    case 503:
        setPhase(Phase::noInventory);
        setAd(std::nullopt);
        nextAttemptAt_ = secondsFromNow(error.retryAfter ? double(*error.retryAfter) : noInventoryBackOffSeconds);
        if (error.balanceMicros) {
            setBalanceMicros(*error.balanceMicros);
            // Completed impressions use up the counted seconds, as in a ping reply. With none
            // completed, the seconds stay for the next ping.
            if (error.impressionsCompleted && *error.impressionsCompleted >= 1) {
                localEligibleSeconds_ = 0;
                interruptedSinceLastPing_ = false;
                secondsSinceLastPing_ = 0;
                call(onImpressions, *error.impressionsCompleted, *error.balanceMicros);
            }
        }
        return;
    // Any other status, 500 for example, is treated like a missing connection.
    default:
        goOffline(error.message);
        return;
    }
}

// The server no longer knows the session; counts, seq and the ad stay for the next one.
void SessionClock::dropSession()
{
    // With no back-off set, the next counted second opens a new session, whose reply resets counts
    // and seq.
    sessionID_.reset();
    setPhase(Phase::idle);
}

void SessionClock::goOffline(const QString& message)
{
    setPhase(Phase::offline);
    setLastServerMessage(message);
    // The session is kept, so the retry is a ping if there is one and a start otherwise.
    nextAttemptAt_ = secondsFromNow(offlineBackOffSeconds);
}

std::optional<QString> SessionClock::deviceToken() const
{
    auto token = keychain_.get(Keychain::Key::deviceToken);
    // An empty entry counts as no token, so no request goes out with one.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

double SessionClock::secondsFromNow(double seconds) const
{
    // Measured on the same monotonic clock that shouldTalk() compares with, so setting the wall
    // clock does not move a back-off.
    return clock_.monotonicSeconds() + seconds;
}

QString SessionClock::debugLine() const
{
    const QString session = sessionID_ ? sessionID_->left(8) : QStringLiteral("—");
    // One arg() call fills all places in a single pass, so a "%" in the session's text cannot be
    // taken for a placeholder.
    return QStringLiteral("fase=%1 ses=%2 seq=%3 elig=%4 pend=%5 saldo=%6µ")
        .arg(phaseName(phase_), session, QString::number(seq_), QString::number(qint64(localEligibleSeconds_)),
             QString::number(serverPendingSeconds_), QString::number(balanceMicros_));
}

// A cap belongs to the capped phase alone: both are stored before anyone hears of either.
void SessionClock::setPhase(Phase phase)
{
    phase_ = phase;
    // Leaving or staying out of the capped phase assigns cappedAt_ as well, hence the second
    // changed().
    const bool clearsCap = phase != Phase::capped;
    if (clearsCap)
        cappedAt_.reset();
    Q_EMIT changed();
    if (clearsCap)
        Q_EMIT changed();
}

void SessionClock::setCappedAt(std::optional<QDateTime> cappedAt)
{
    cappedAt_ = std::move(cappedAt);
    Q_EMIT changed();
}

void SessionClock::setAd(std::optional<Ad> ad)
{
    ad_ = std::move(ad);
    Q_EMIT changed();
}

void SessionClock::setBalanceMicros(qint64 balanceMicros)
{
    balanceMicros_ = balanceMicros;
    Q_EMIT changed();
}

void SessionClock::setLastServerMessage(std::optional<QString> message)
{
    lastServerMessage_ = std::move(message);
    Q_EMIT changed();
}

} // namespace tallomar
