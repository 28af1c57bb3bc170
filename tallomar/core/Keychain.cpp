/*
 * Puts a cache in front of a secret store that may be slow, locked or silent. Reads look in memory
 * first, and callers asking for the same unknown key share one read; writes change memory before
 * they ask the store. Since the store may answer after a later write, or after this object is
 * gone, each key has a change count and pending work holds the memory only weakly.
 */
#include "tallomar/core/Keychain.h"

#include "platform/Clock.h"

#include <QCoroFuture>
#include <QDebug>
#include <QStringDecoder>

namespace tallomar {

namespace {

using Status = platform::SecretStore::Status;

// Bytes that are not valid UTF-8 are no token.
std::optional<QString> decodedToken(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error, instead of waiting for more bytes;
    // the other flag keeps a leading byte order mark as part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Never the secret itself.
void logFailure(const char* action, Keychain::Key key, Status status)
{
    qWarning().noquote() << QString("[llavero] no se pudo %1 %2: %3")
                                .arg(action, Keychain::rawValue(key), platform::SecretStore::statusName(status));
}

} // namespace

QString Keychain::rawValue(Key key)
{
    switch (key) {
    case Key::userToken: return "user_token";
    case Key::deviceToken: return "device_token";
    }
    return {};
}

std::optional<Keychain::Key> Keychain::keyFromRawValue(const QString& rawValue)
{
    for (Key key : {Key::userToken, Key::deviceToken}) {
        if (Keychain::rawValue(key) == rawValue)
            return key;
    }
    return std::nullopt;
}

QString Keychain::unreadableReason(Status why)
{
    switch (why) {
    case Status::locked: return QStringLiteral("el llavero está bloqueado; desbloquéalo");
    case Status::noCollection:
        return QStringLiteral("el llavero no tiene colección predeterminada; crea el llavero de inicio de sesión");
    case Status::denied: return QStringLiteral("el llavero negó el acceso; permítelo en el llavero");
    case Status::timedOut: return QStringLiteral("el llavero no responde; reinicia el servicio Secret Service");
    case Status::ok:
    case Status::notFound:
    case Status::failed: break;
    }
    return QStringLiteral("no hay llavero disponible; inicia un servicio Secret Service");
}

// Both are kept by reference and must outlive this object.
Keychain::Keychain(platform::SecretStore& store, const platform::Clock& clock) : store_(store), clock_(clock) {}

// No result means the key is still unknown; a result without a value means it is known to be
// absent.
std::optional<Keychain::Lookup> Keychain::remembered(Key key) const
{
    const auto cached = memory_->values.find(key);
    if (cached == memory_->values.end())
        return std::nullopt;
    return Lookup{true, cached->second, Status::ok};
}

void Keychain::remember(Key key, std::optional<QString> value)
{
    // Value and count must move together: carryOut() tells from the count alone that its answer is
    // out of date.
    memory_->values[key] = std::move(value);
    ++memory_->changes[key];
}

bool Keychain::mayAskStore()
{
    // After a time-out at second 100, calls at 129 are refused and one at 130 goes through.
    if (memory_->timedOutAt && clock_.monotonicSeconds() - *memory_->timedOutAt < quietSeconds)
        return false;
    memory_->timedOutAt.reset();
    return true;
}

void Keychain::noteAnswer(Memory& memory, const platform::Clock& clock, Status status)
{
    if (status == Status::timedOut)
        memory.timedOutAt = clock.monotonicSeconds();
}

QFuture<Keychain::Lookup> Keychain::read(Key key)
{
    const auto underWay = memory_->reads.find(key);
    if (underWay != memory_->reads.end())
        return underWay->second;
    if (!mayAskStore())
        return QtFuture::makeReadyFuture(Lookup{.known = false, .value = std::nullopt, .why = Status::timedOut});
    auto answer = std::make_shared<QPromise<Lookup>>();
    answer->start();
    const QFuture<Lookup> answered = answer->future();
    // Entered before carryOut() starts, because a store that answers at once makes it erase the
    // entry before returning. Entered afterwards, the finished read would stay and be handed out
    // again and again.
    memory_->reads[key] = answered;
    carryOut(memory_, store_, clock_, key, std::move(answer));
    return answered;
}

QCoro::Task<> Keychain::carryOut(std::weak_ptr<Memory> weakMemory, platform::SecretStore& store,
                                 const platform::Clock& clock, Key key, std::shared_ptr<QPromise<Lookup>> answer)
{
    // Taken before the wait. If it is 4 here and a set makes it 5 meanwhile, the store's answer is
    // dropped and the newly set value is given instead.
    const quint64 changesBefore = weakMemory.lock()->changes[key];
    const QString account = rawValue(key);
    const auto result = co_await store.read(account);
    Lookup lookup{.known = false, .value = std::nullopt, .why = result.status};
    if (result.status == Status::ok)
        lookup = {true, decodedToken(result.secret), Status::ok};
    else if (result.status == Status::notFound)
        lookup = {true, std::nullopt, Status::notFound};

    if (const std::shared_ptr<Memory> memory = weakMemory.lock()) {
        memory->reads.erase(key);
        noteAnswer(*memory, clock, result.status);
        // A set or remove while the store was asked is newer than its answer.
        if (memory->changes[key] != changesBefore)
            lookup = {true, memory->values[key], Status::ok};
        else if (lookup.known)
            memory->values[key] = lookup.value;
    }
    // Memory is up to date by now, so whoever resumes on this answer finds the key cached if it is
    // known.
    answer->addResult(lookup);
    answer->finish();
}

QCoro::Task<Keychain::Lookup> Keychain::lookup(Key key)
{
    if (const auto known = remembered(key))
        co_return *known;
    const QFuture<Lookup> answer = read(key);
    // No member is touched after the wait, so the object may go meanwhile.
    co_return co_await answer;
}

std::optional<QString> Keychain::get(Key key)
{
    if (const auto known = remembered(key))
        return known->value;
    const QFuture<Lookup> answer = read(key);
    // result() would block on an unfinished read, so that case gives none.
    return answer.isFinished() ? answer.result().value : std::nullopt;
}

QCoro::Task<bool> Keychain::set(std::optional<QString> value, Key key)
{
    if (!value || value->isEmpty())
        co_return co_await remove(key);

    remember(key, value);
    // Stands when the store is in its quiet period and is not asked, so the call reports a
    // time-out.
    Status status = Status::timedOut;
    if (mayAskStore()) {
        // What is needed after the wait is copied into this frame, since the object may be gone by
        // then.
        const std::weak_ptr<Memory> memory = memory_;
        const platform::Clock& clock = clock_;
        const QString account = rawValue(key);
        const QByteArray secret = value->toUtf8();
        status = co_await store_.write(account, secret);
        if (const auto alive = memory.lock())
            noteAnswer(*alive, clock, status);
    }
    if (status != Status::ok) {
        logFailure("guardar", key, status);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> Keychain::remove(Key key)
{
    remember(key, std::nullopt);
    Status status = Status::timedOut;
    if (mayAskStore()) {
        const std::weak_ptr<Memory> memory = memory_;
        const platform::Clock& clock = clock_;
        const QString account = rawValue(key);
        status = co_await store_.remove(account);
        if (const auto alive = memory.lock())
            noteAnswer(*alive, clock, status);
    }
    // An item that was not there counts as removed; false means the store may still hold it.
    if (status == Status::ok || status == Status::notFound)
        co_return true;
    logFailure("borrar", key, status);
    co_return false;
}

} // namespace tallomar
