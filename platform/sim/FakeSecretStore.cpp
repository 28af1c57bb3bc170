#include "platform/sim/FakeSecretStore.h"

namespace platform::sim {

std::optional<SecretStore::Status> FakeSecretStore::collectionAnswer() const
{
    switch (collection_) {
    case Collection::unlocked: return std::nullopt;
    case Collection::locked: return Status::locked;
    case Collection::missing: return Status::noCollection;
    }
    return Status::failed;
}

SecretStore::ReadResult FakeSecretStore::read(const QString& account)
{
    ++readCount_;
    if (readFailure_)
        return {*readFailure_, {}};
    if (const auto answer = collectionAnswer())
        return {*answer, {}};
    const auto found = items_.constFind(account);
    if (found == items_.constEnd())
        return {Status::notFound, {}};
    return {Status::ok, *found};
}

SecretStore::Status FakeSecretStore::write(const QString& account, const QByteArray& secret)
{
    ++writeCount_;
    if (writeFailure_)
        return *writeFailure_;
    if (const auto answer = collectionAnswer())
        return *answer;
    items_.insert(account, secret);
    return Status::ok;
}

SecretStore::Status FakeSecretStore::remove(const QString& account)
{
    ++removeCount_;
    if (removeFailure_)
        return *removeFailure_;
    if (const auto answer = collectionAnswer())
        return *answer;
    return items_.remove(account) > 0 ? Status::ok : Status::notFound;
}

QCoro::Task<SecretStore::Status> FakeSecretStore::unlock()
{
    ++unlockCount_;
    if (collection_ == Collection::locked && promptUnlocks_)
        collection_ = Collection::unlocked;
    co_return collectionAnswer().value_or(Status::ok);
}

std::optional<QByteArray> FakeSecretStore::item(const QString& account) const
{
    const auto found = items_.constFind(account);
    return found == items_.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
}

} // namespace platform::sim
