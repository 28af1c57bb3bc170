#include "tallomar/account/AuthStore.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "tallomar/account/CancelToken.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/IsoDate.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/core/UrlPath.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <cstdio>
#include <variant>

namespace tallomar {
namespace {

using Key = Keychain::Key;

bool isUnauthorised(const AuthError& error)
{
    return error.kind() == AuthError::Kind::server && error.status() == 401;
}

using AccountLoad = std::variant<AccountResponse, AuthError>;

QCoro::Task<AccountLoad> loadAccount(AuthClient client, QString userToken)
{
    try {
        co_return co_await client.fetchAccount(std::move(userToken));
    } catch (const AuthError& failure) {
        co_return failure;
    }
}

bool isUnauthorised(const AccountLoad& load)
{
    const auto* failure = std::get_if<AuthError>(&load);
    return failure && isUnauthorised(*failure);
}

const char* caseName(AuthStore::ConnectError error)
{
    return error == AuthStore::ConnectError::expired ? "expired" : "failed";
}

} // namespace

AuthStore::AuthStore(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , state_(services_.keychain.get(Key::userToken) ? State::signedIn() : State::signedOut())
{
    pendingPairing_ = storedPending();
    sessionExpiresAt_ = storedExpiry();
}

AuthStore::~AuthStore()
{
    // Both tasks are started and left to run on their own. Asleep, they end here, with what
    // they hold: at a quit no later turn would wake them. Awaiting a request, they hold the
    // store weakly and end when it answers.
    for (const std::shared_ptr<CancelToken>& task : {pollTask_, retryTask_})
        if (task)
            task->abandon();
}

ConnectPhase AuthStore::connectPhase() const
{
    if (isOpening_)
        return ConnectPhase::opening;
    if (pendingPairing_)
        return ConnectPhase::waiting;
    if (connectError_)
        return *connectError_ == ConnectError::expired ? ConnectPhase::expired : ConnectPhase::failed;
    return ConnectPhase::idle;
}

std::optional<int> AuthStore::daysUntilExpiry() const
{
    if (!state_.isSignedIn() || !sessionExpiresAt_)
        return std::nullopt;
    const QTimeZone zone = services_.currentZone();
    const QDate today = services_.clock.now().toTimeZone(zone).date();
    const QDate expiryDay = sessionExpiresAt_->toTimeZone(zone).date();
    const qint64 days = today.daysTo(expiryDay);
    return days < 1 ? 0 : int(days);
}

bool AuthStore::payoutsEnabled() const
{
    return account_ && account_->earnings.payoutsEnabled.value_or(false);
}

QCoro::Task<> AuthStore::bootstrap()
{
    QPointer<AuthStore> self(this);
    co_await registerIfNeeded();
    if (!self)
        co_return;
    if (pendingPairing_)
        waitForApproval(pendingPairing_->id, pendingPairing_->expiresAt);

    const Keychain::Lookup stored = co_await services_.keychain.lookup(Key::userToken);
    if (!self)
        co_return;
    if (!stored.known) {
        // A session may wait behind the lock: the account retry reads the keyring again.
        log(QStringLiteral("sin sesión hasta poder leer el llavero: %1").arg(Keychain::unreadableReason(stored.why)));
        startAccountRetry();
        co_return;
    }
    const std::optional<QString> token = stored.value;
    if (!token)
        co_return;
    // A keyring slower than the construction leaves the state to be set here.
    if (!state_.isSignedIn())
        publish(state_, State::signedIn());
    const quint64 epoch = signInEpoch_;
    const AccountLoad load = co_await loadAccount(services_.client, *token);
    // A sign-out or a new pairing while the request ran must not be undone by its answer. The
    // state is no judge: a Keychain that could not answer at construction left it signed out.
    if (!self || signInEpoch_ != epoch || services_.keychain.get(Key::userToken) != token)
        co_return;
    if (const auto* loaded = std::get_if<AccountResponse>(&load)) {
        apply(*loaded);
        publish(state_, State::signedIn(loaded->user.email));
    } else if (isUnauthorised(load)) {
        co_await signOut();
    } else {
        publish(state_, State::signedIn());
        startAccountRetry();
    }
}

QCoro::Task<bool> AuthStore::refresh()
{
    const std::optional<QString> token = services_.keychain.get(Key::userToken);
    if (!token)
        co_return false;
    QPointer<AuthStore> self(this);
    publish(isBusy_, true);
    const AccountLoad load = co_await loadAccount(services_.client, *token);
    if (!self)
        co_return false;
    bool applied = false;
    const auto* loaded = std::get_if<AccountResponse>(&load);
    if (loaded && isCurrent(*token)) {
        apply(*loaded);
        applied = true;
    } else if (isUnauthorised(load) && isCurrent(*token)) {
        co_await signOut();
        if (!self)
            co_return false;
    }
    publish(isBusy_, false);
    co_return applied;
}

QCoro::Task<> AuthStore::confirmProfile()
{
    QPointer<AuthStore> self(this);
    const bool refreshed = co_await refresh();
    if (self && refreshed)
        publish(profileStillMissing_, needsOnboarding_);
}

QCoro::Task<> AuthStore::signOut()
{
    const std::optional<QString> token = services_.keychain.get(Key::userToken);
    ++signInEpoch_;
    if (retryTask_) {
        retryTask_->cancel();
        retryTask_.reset();
    }
    services_.keychain.remove(Key::userToken);
    setExpiry(std::nullopt);
    publish(account_, std::nullopt);
    publish(needsOnboarding_, false);
    publish(profileStillMissing_, false);
    publish(state_, State::signedOut());
    publish(connectError_, std::nullopt);
    onSignOut();
    if (!token)
        co_return;
    try {
        co_await services_.client.logout(*token);
    } catch (const AuthError&) {
        // The local sign-out is complete whatever the server says.
    }
}

QCoro::Task<> AuthStore::expireIfDue()
{
    if (state_.isSignedIn() && sessionExpiresAt_ && *sessionExpiresAt_ <= services_.clock.now())
        co_await signOut();
}

void AuthStore::apply(const AccountResponse& account)
{
    publish(account_, account);
    publish(needsOnboarding_, account.user.onboarded == false);
    if (!needsOnboarding_)
        publish(profileStillMissing_, false);
    if (state_.isSignedIn())
        publish(state_, State::signedIn(account.user.email));
}

bool AuthStore::isCurrent(const QString& userToken) const
{
    const std::optional<QString> stored = services_.keychain.get(Key::userToken);
    return stored && state_.isSignedIn() && *stored == userToken;
}

void AuthStore::startAccountRetry()
{
    if (retryTask_)
        retryTask_->cancel();
    retryTask_ = std::make_shared<CancelToken>(services_.scheduler);
    retryAccount(retryTask_);
}

QCoro::Task<> AuthStore::retryAccount(std::shared_ptr<CancelToken> cancel)
{
    QPointer<AuthStore> self(this);
    while (!cancel->isCancelled()) {
        co_await cancel->sleep(accountRetrySeconds);
        if (self && !cancel->isCancelled() && registrationOwed_)
            co_await registerIfNeeded();
        // Signed out, the retry runs only while the keyring could not say whether a session is
        // stored: a sign-out ends it.
        if (!self || cancel->isCancelled() || account_)
            co_return;
        const Keychain::Lookup stored = co_await services_.keychain.lookup(Key::userToken);
        if (!self || cancel->isCancelled() || account_)
            co_return;
        if (!stored.known)
            continue;
        const std::optional<QString> token = stored.value;
        if (!token)
            co_return;
        if (!state_.isSignedIn())
            publish(state_, State::signedIn());
        const AccountLoad load = co_await loadAccount(services_.client, *token);
        if (!self)
            co_return;
        if (const auto* loaded = std::get_if<AccountResponse>(&load)) {
            if (!cancel->isCancelled() && isCurrent(*token))
                apply(*loaded);
            co_return;
        }
        if (cancel->isCancelled() || !state_.isSignedIn() || services_.keychain.get(Key::userToken) != token)
            co_return;
        if (isUnauthorised(load)) {
            co_await signOut();
            co_return;
        }
    }
}

QCoro::Task<> AuthStore::connect()
{
    // The pairing of the call already under way is the one the user will approve.
    if (isOpening_)
        co_return;
    QPointer<AuthStore> self(this);
    publish(isOpening_, true);
    publish(connectError_, std::nullopt);

    std::optional<PairingStart> start;
    std::optional<AuthError> error;
    try {
        start = co_await startPairing();
    } catch (const AuthError& failure) {
        error = failure;
    }
    if (!self)
        co_return;
    std::optional<QUrl> page;
    if (start) {
        page = pairingPage(start->pairingId);
        if (!page)
            error = AuthError::network(QStringLiteral("enlace del Dashboard inválido"));
    }
    if (error) {
        fail(ConnectError::failed, error->errorDescription());
        publish(isOpening_, false);
        co_return;
    }

    const QDateTime expiresAt =
        parseIsoDate(start->expiresAt).value_or(services_.clock.now().addSecs(defaultPairingSeconds));
    setPendingPairing(PendingPairing{start->pairingId, *page, expiresAt});
    services_.workspace.openURL(*page);
    waitForApproval(start->pairingId, expiresAt);
    publish(isOpening_, false);
}

QCoro::Task<> AuthStore::registerIfNeeded(bool askToUnlock)
{
    // Two registrations would leave whichever answered last in the Keychain, maybe not the
    // token a pairing was requested with.
    if (registration_.isRunning()) {
        // A named copy: GCC 12 mishandles a class temporary inside a co_await expression.
        const QFuture<void> running = registration_;
        co_await running;
        co_return;
    }
    QPromise<void> done;
    done.start();
    registration_ = done.future();
    QPointer<AuthStore> self(this);
    Keychain::Lookup deviceToken = co_await services_.keychain.lookup(Key::deviceToken);
    if (!self) {
        done.finish();
        co_return;
    }
    // A locked or failing Keychain says nothing about the token, and could not keep a new one:
    // registering then would add a device on the server at every launch.
    registrationOwed_ = !deviceToken.known;
    const bool mayUnlock = askToUnlock && !deviceToken.known && deviceToken.why == platform::SecretStore::Status::locked;
    if (deviceToken.value || (!deviceToken.known && !mayUnlock)) {
        done.finish();
        co_return;
    }
    if (mayUnlock) {
        const platform::SecretStore::Status unlocked = co_await services_.keychain.unlock();
        if (self && unlocked == platform::SecretStore::Status::ok) {
            deviceToken = co_await services_.keychain.lookup(Key::deviceToken);
            if (self)
                registrationOwed_ = !deviceToken.known;
        }
        if (!self || !deviceToken.known || deviceToken.value) {
            done.finish();
            co_return;
        }
    }
    std::optional<QString> token;
    try {
        token = co_await services_.client.registerDevice();
    } catch (const AuthError&) {
        // Pairing registers again when it needs the token.
    }
    if (self && token)
        services_.keychain.set(*token, Key::deviceToken);
    done.finish();
}

QCoro::Task<PairingStart> AuthStore::startPairing()
{
    const AuthError notRegistered = AuthError::network(QStringLiteral("no se pudo registrar esta Mac"));
    QPointer<AuthStore> self(this);
    co_await registerIfNeeded(true);
    if (!self)
        throw notRegistered;
    const Keychain::Lookup stored = co_await services_.keychain.lookup(Key::deviceToken);
    if (!self)
        throw notRegistered;
    // The keyring, not the network, kept the machine from registering: say so and what helps.
    if (!stored.known)
        throw AuthError::network(Keychain::unreadableReason(stored.why));
    std::optional<QString> deviceToken = stored.value;
    if (!deviceToken)
        throw notRegistered;
    try {
        co_return co_await services_.client.createPairing(*deviceToken);
    } catch (const AuthError& failure) {
        if (!isUnauthorised(failure))
            throw;
    }
    // The server forgot this device: register once more and try once more.
    if (!self)
        throw notRegistered;
    services_.keychain.remove(Key::deviceToken);
    co_await registerIfNeeded();
    deviceToken = self ? services_.keychain.get(Key::deviceToken) : std::nullopt;
    if (!deviceToken)
        throw notRegistered;
    co_return co_await services_.client.createPairing(*deviceToken);
}

void AuthStore::waitForApproval(QString pairingId, QDateTime deadline)
{
    if (pollTask_)
        pollTask_->cancel();
    pollTask_ = std::make_shared<CancelToken>(services_.scheduler);
    pollUntilDone(std::move(pairingId), std::move(deadline), pollTask_);
}

QCoro::Task<> AuthStore::pollUntilDone(QString pairingId, QDateTime deadline, std::shared_ptr<CancelToken> cancel)
{
    QPointer<AuthStore> self(this);
    const QDateTime lastStart = deadline.addSecs(qint64(pollGraceSeconds));
    while (!cancel->isCancelled() && services_.clock.now() < lastStart) {
        co_await cancel->sleep(pollSeconds);
        if (!self || !pendingPairing_ || pendingPairing_->id != pairingId)
            co_return;
        const std::optional<QString> deviceToken = services_.keychain.get(Key::deviceToken);
        if (!deviceToken)
            co_return;
        if (cancel->isCancelled())
            co_return;
        std::optional<PairingPoll> poll;
        try {
            poll = co_await services_.client.pollPairing(pairingId, *deviceToken);
        } catch (const AuthError&) {
            // Transient: the next pass asks again.
        }
        if (!self)
            co_return;
        // A cancelled task's answer belongs to a pairing that was given up.
        if (!poll || cancel->isCancelled())
            continue;
        if (poll->status == QLatin1String("connected")) {
            setPendingPairing(std::nullopt);
            if (poll->token)
                co_await finishConnect(*poll->token, poll->expiresAt);
            else
                fail(ConnectError::failed, QStringLiteral("conectado sin token"));
            co_return;
        }
        if (poll->status == QLatin1String("cancelled")) {
            setPendingPairing(std::nullopt);
            co_return;
        }
        if (poll->status == QLatin1String("expired")) {
            setPendingPairing(std::nullopt);
            publish(connectError_, ConnectError::expired);
            co_return;
        }
    }
    // Only the deadline expires a pairing: a cancelled task's pairing was given up or is polled
    // by its successor, maybe under the same id.
    if (self && !cancel->isCancelled() && pendingPairing_ && pendingPairing_->id == pairingId) {
        setPendingPairing(std::nullopt);
        publish(connectError_, ConnectError::expired);
    }
}

QCoro::Task<> AuthStore::finishConnect(QString token, std::optional<QString> expiresAt)
{
    ++signInEpoch_;
    // The Keychain keeps the token in memory at once whatever the store answers, and every
    // request of this run sends it: the run is signed in, and only the next launch finds no
    // session. The store's answer is not waited for before going on.
    QCoro::Task<bool> kept = services_.keychain.set(token, Key::userToken);
    setExpiry(expiresAt ? parseIsoDate(*expiresAt) : std::nullopt);
    publish(connectError_, std::nullopt);

    QPointer<AuthStore> self(this);
    const AccountLoad load = co_await loadAccount(services_.client, token);
    if (!self)
        co_return;
    // A failure signs in all the same; the account retry fills the account in.
    if (const auto* loaded = std::get_if<AccountResponse>(&load)) {
        apply(*loaded);
        publish(state_, State::signedIn(loaded->user.email));
    } else {
        publish(state_, State::signedIn(account_ ? std::optional(account_->user.email) : std::nullopt));
        if (!account_)
            startAccountRetry();
    }
    if (!co_await kept)
        log(QStringLiteral("no se pudo guardar la sesión en el llavero; tras reiniciar habrá que conectar de nuevo"));
    if (self)
        onConnected();
}

QCoro::Task<> AuthStore::cancelConnect()
{
    if (pollTask_) {
        pollTask_->cancel();
        pollTask_.reset();
    }
    if (!pendingPairing_)
        co_return;
    const QString pairingId = pendingPairing_->id;
    setPendingPairing(std::nullopt);
    const std::optional<QString> deviceToken = services_.keychain.get(Key::deviceToken);
    if (!deviceToken)
        co_return;
    try {
        co_await services_.client.cancelPairing(pairingId, *deviceToken);
    } catch (const AuthError&) {
        // Forgotten here in any case; the server lets it expire.
    }
}

void AuthStore::reopenBrowser()
{
    if (pendingPairing_)
        services_.workspace.openURL(pendingPairing_->url);
}

void AuthStore::fail(ConnectError error, const QString& message)
{
    publish(connectError_, error);
    log(QStringLiteral("%1: %2").arg(QLatin1String(caseName(error)), message));
}

void AuthStore::log(const QString& message)
{
    const QByteArray line = QStringLiteral("[auth] %1\n").arg(message).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

std::optional<QUrl> AuthStore::pairingPage(const QString& pairingId) const
{
    const QUrl page = UrlPath::appending(services_.config.panelBaseURL(), QStringLiteral("conectar"),
                                         {{QStringLiteral("p"), pairingId}});
    if (!platform::Workspace::isWebAddress(page))
        return std::nullopt;
    return page;
}

std::optional<PendingPairing> AuthStore::storedPending() const
{
    const auto data = services_.config.defaults().data(QString::fromLatin1(pendingPairingKey));
    if (!data)
        return std::nullopt;
    std::optional<PendingPairing> pending = PendingPairing::decoded(*data);
    if (!pending || pending->expiresAt <= services_.clock.now())
        return std::nullopt;
    // The page is ours to build: the stored text could name anything.
    const std::optional<QUrl> page = pairingPage(pending->id);
    if (!page)
        return std::nullopt;
    pending->url = *page;
    return pending;
}

std::optional<QDateTime> AuthStore::storedExpiry() const
{
    return services_.config.defaults().date(QString::fromLatin1(sessionExpiryKey));
}

void AuthStore::setPendingPairing(std::optional<PendingPairing> value)
{
    publish(pendingPairing_, std::move(value));
    platform::Defaults& defaults = services_.config.defaults();
    const QString key = QString::fromLatin1(pendingPairingKey);
    if (pendingPairing_)
        defaults.set(key, pendingPairing_->encoded());
    else
        defaults.remove(key);
}

void AuthStore::setExpiry(std::optional<QDateTime> value)
{
    publish(sessionExpiresAt_, std::move(value));
    platform::Defaults& defaults = services_.config.defaults();
    const QString key = QString::fromLatin1(sessionExpiryKey);
    if (sessionExpiresAt_)
        defaults.set(key, *sessionExpiresAt_);
    else
        defaults.remove(key);
}

} // namespace tallomar
