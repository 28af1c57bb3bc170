#include "tallomar/core/Keychain.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QStringDecoder>

namespace tallomar {

namespace {

using Status = platform::SecretStore::Status;

// Bytes that are not valid UTF-8 are no token.
std::optional<QString> decodedToken(const QByteArray& bytes)
{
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

Keychain::Keychain(platform::SecretStore& store, const platform::Clock& clock) : store_(store), clock_(clock) {}

bool Keychain::mayAskStore()
{
    // Other threads can afford to wait for a slow store.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        return true;
    QMutexLocker locker(&lock_);
    if (timedOutAt_ && clock_.monotonicSeconds() - *timedOutAt_ < quietSeconds)
        return false;
    timedOutAt_.reset();
    return true;
}

void Keychain::noteAnswer(Status status)
{
    if (status != Status::timedOut)
        return;
    QMutexLocker locker(&lock_);
    timedOutAt_ = clock_.monotonicSeconds();
}

Keychain::Lookup Keychain::lookup(Key key)
{
    {
        QMutexLocker locker(&lock_);
        const auto cached = memory_.find(key);
        if (cached != memory_.end())
            return {true, cached->second, Status::ok};
    }

    if (!mayAskStore())
        return {.known = false, .value = std::nullopt, .why = Status::timedOut};
    const auto result = store_.read(rawValue(key));
    noteAnswer(result.status);
    std::optional<QString> value;
    if (result.status == Status::ok)
        value = decodedToken(result.secret);
    else if (result.status != Status::notFound)
        return {.known = false, .value = std::nullopt, .why = result.status};

    QMutexLocker locker(&lock_);
    memory_[key] = value;
    return {true, value, result.status};
}

bool Keychain::set(const std::optional<QString>& value, Key key)
{
    if (!value || value->isEmpty())
        return remove(key);

    {
        QMutexLocker locker(&lock_);
        memory_[key] = value;
    }
    Status status = Status::timedOut;
    if (mayAskStore()) {
        status = store_.write(rawValue(key), value->toUtf8());
        noteAnswer(status);
    }
    if (status != Status::ok) {
        logFailure("guardar", key, status);
        return false;
    }
    return true;
}

bool Keychain::remove(Key key)
{
    {
        QMutexLocker locker(&lock_);
        memory_[key] = std::nullopt;
    }
    Status status = Status::timedOut;
    if (mayAskStore()) {
        status = store_.remove(rawValue(key));
        noteAnswer(status);
    }
    if (status == Status::ok || status == Status::notFound)
        return true;
    logFailure("borrar", key, status);
    return false;
}

} // namespace tallomar
