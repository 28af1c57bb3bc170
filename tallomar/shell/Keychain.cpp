/*
 * Keeps a memory per key in front of the secret store: an entry holds a token or a remembered
 * absence, and a missing entry means the store must be asked. Reads fill that memory, a write
 * changes it after the store has answered, and a removal changes it before. Item names come from
 * rawValue, so changing one would leave tokens already stored under the old name unfound.
 */
#include "tallomar/shell/Keychain.h"

#include "platform/SecretStore.h"

#include <QDebug>
#include <QStringDecoder>

namespace tallomar {

namespace {

using Status = platform::SecretStore::Status;

// Bytes that are not valid UTF-8 are no token.
std::optional<QString> decodedToken(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error, and ConvertInitialBom keeps a
    // leading BOM as a character instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs on assignment to QString, so hasError() has an answer only after this.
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

Keychain::Keychain(platform::SecretStore& store) : store_(store) {}

std::optional<QString> Keychain::get(Key key)
{
    {
        QMutexLocker locker(&lock_);
        const auto cached = memory_.find(key);
        if (cached != memory_.end())
            return cached->second;
    }

    const auto result = store_.read(rawValue(key));
    std::optional<QString> value;
    // Undecodable bytes leave the value empty and are cached as absent, like notFound; other
    // failures return before the cache is touched.
    if (result.status == Status::ok)
        value = decodedToken(result.secret);
    else if (result.status != Status::notFound)
        return std::nullopt;

    QMutexLocker locker(&lock_);
    memory_[key] = value;
    return value;
}

bool Keychain::set(const std::optional<QString>& value, Key key)
{
    if (!value || value->isEmpty())
        return remove(key);

    const Status status = store_.write(rawValue(key), value->toUtf8());
    QMutexLocker locker(&lock_);
    if (status != Status::ok) {
        // Drops an older token too, which get would otherwise go on serving from memory.
        memory_.erase(key);
        locker.unlock();
        logFailure("guardar", key, status);
        return false;
    }
    memory_[key] = value;
    return true;
}

bool Keychain::remove(Key key)
{
    {
        QMutexLocker locker(&lock_);
        // An empty entry rather than an erased one: get then stops at the cache and cannot bring
        // back an item the store failed to delete.
        memory_[key] = std::nullopt;
    }
    const Status status = store_.remove(rawValue(key));
    if (status == Status::ok || status == Status::notFound)
        return true;
    logFailure("borrar", key, status);
    return false;
}

} // namespace tallomar
