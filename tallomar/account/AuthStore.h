#pragma once

#include "tallomar/account/AuthClient.h"
#include "tallomar/account/ConnectPhase.h"
#include "tallomar/account/PendingPairing.h"
#include "tallomar/core/AccountResponse.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Clock;
class Scheduler;
class Workspace;
} // namespace platform

namespace tallomar {

class CancelToken;
class Config;
class Keychain;

// Whether this machine is linked to a user's web account, the account record, the session's
// expiry and pairing through the browser. Tokens live only in the Keychain and are read at
// every use. Main thread only.
//
// The published fields are state, account, isBusy, connectError, isOpening,
// profileStillMissing, needsOnboarding, pendingPairing and sessionExpiresAt: changed() is
// sent before every assignment of one of them, while the old value is still in place.
class AuthStore final : public QObject {
    Q_OBJECT
public:
    // Signed in, with an e-mail once the account was loaded, or signed out.
    class State {
    public:
        static State signedIn(std::optional<QString> email = std::nullopt) { return State(true, std::move(email)); }
        static State signedOut() { return State(false, std::nullopt); }

        bool isSignedIn() const { return signedIn_; }
        const std::optional<QString>& email() const { return email_; }
        bool operator==(const State&) const = default;

    private:
        State(bool signedIn, std::optional<QString> email) : signedIn_(signedIn), email_(std::move(email)) {}
        bool signedIn_;
        std::optional<QString> email_;
    };

    enum class ConnectError { expired, failed };

    static constexpr double accountRetrySeconds = 30;
    static constexpr double pollSeconds = 2;
    // Polling goes on this long past the pairing's expiry.
    static constexpr double pollGraceSeconds = 5;
    // A pairing whose expiry does not parse lasts this long.
    static constexpr qint64 defaultPairingSeconds = 600;
    static constexpr const char* pendingPairingKey = "pendingPairing";
    static constexpr const char* sessionExpiryKey = "macSessionExpiresAt";

    // All must outlive the store.
    struct Services {
        const Config& config;
        Keychain& keychain;
        AuthClient client;
        const platform::Clock& clock;
        platform::Scheduler& scheduler;
        platform::Workspace& workspace;
        // Whole calendar days until the expiry are counted in it.
        std::function<QTimeZone()> currentZone = [] { return QTimeZone::systemTimeZone(); };
    };

    explicit AuthStore(Services services, QObject* parent = nullptr);
    ~AuthStore() override;

    const State& state() const { return state_; }
    const std::optional<AccountResponse>& account() const { return account_; }
    bool isBusy() const { return isBusy_; }
    const std::optional<ConnectError>& connectError() const { return connectError_; }
    bool isOpening() const { return isOpening_; }
    bool profileStillMissing() const { return profileStillMissing_; }
    bool needsOnboarding() const { return needsOnboarding_; }
    const std::optional<PendingPairing>& pendingPairing() const { return pendingPairing_; }
    const std::optional<QDateTime>& sessionExpiresAt() const { return sessionExpiresAt_; }

    ConnectPhase connectPhase() const;
    // None when signed out or without an expiry; never negative.
    std::optional<int> daysUntilExpiry() const;
    bool payoutsEnabled() const;

    // Called synchronously from inside the store's operations.
    std::function<void()> onSignOut = [] {};
    std::function<void()> onConnected = [] {};

    // At launch: registers the machine, resumes a stored pairing, loads the account.
    QCoro::Task<> bootstrap();
    // True only when a fresh account record was applied.
    QCoro::Task<bool> refresh();
    QCoro::Task<> confirmProfile();
    // Returns once the server was told (or failed to be).
    QCoro::Task<> signOut();
    QCoro::Task<> expireIfDue();

    // Returns once the pairing page was opened or the attempt failed; never throws.
    QCoro::Task<> connect();
    QCoro::Task<> cancelConnect();
    void reopenBrowser();

Q_SIGNALS:
    void changed();

private:
    // Every assignment of a published field goes through here.
    template <typename T, typename V> void publish(T& field, V&& value)
    {
        Q_EMIT changed();
        field = std::forward<V>(value);
    }
    // Also writes it to user defaults.
    void setPendingPairing(std::optional<PendingPairing> value);
    // Also writes it to user defaults.
    void setExpiry(std::optional<QDateTime> value);

    void apply(const AccountResponse& account);
    bool isCurrent(const QString& userToken) const;
    void startAccountRetry();
    QCoro::Task<> retryAccount(std::shared_ptr<CancelToken> cancel);

    QCoro::Task<PairingStart> startPairing();
    // Registers the machine when the Keychain answered that it has no device token; a failure
    // is dropped. A caller that comes while a registration is out waits for that one. A locked
    // Keychain is asked to unlock first when `askToUnlock` (the user is there to answer).
    QCoro::Task<> registerIfNeeded(bool askToUnlock = false);
    void waitForApproval(QString pairingId, QDateTime deadline);
    QCoro::Task<> pollUntilDone(QString pairingId, QDateTime deadline, std::shared_ptr<CancelToken> cancel);
    QCoro::Task<> finishConnect(QString token, std::optional<QString> expiresAt);
    void fail(ConnectError error, const QString& message);
    // One "[auth] " line on standard error.
    static void log(const QString& message);

    // The dashboard's pairing page for that id; none unless it is a web address.
    std::optional<QUrl> pairingPage(const QString& pairingId) const;
    std::optional<PendingPairing> storedPending() const;
    std::optional<QDateTime> storedExpiry() const;

    Services services_;
    State state_;
    std::optional<AccountResponse> account_;
    bool isBusy_ = false;
    std::optional<ConnectError> connectError_;
    bool isOpening_ = false;
    bool profileStillMissing_ = false;
    bool needsOnboarding_ = false;
    std::optional<PendingPairing> pendingPairing_;
    std::optional<QDateTime> sessionExpiresAt_;

    std::shared_ptr<CancelToken> pollTask_;
    std::shared_ptr<CancelToken> retryTask_;
    // Moves at every sign-out and every completed pairing: an account answer that was asked
    // for before it belongs to another sign-in.
    quint64 signInEpoch_ = 0;
    // The registration under way, finished when none is.
    QFuture<void> registration_;
    // The Keychain could not say whether a device token exists: the account retry asks again.
    bool registrationOwed_ = false;
};

} // namespace tallomar
