#include "platform/sim/FakeSecretStore.h"

namespace platform::sim {

SecretStore::ReadResult FakeSecretStore::read(const QString& account)
{
    ++readCount_;
    if (readFailure_)
        return {*readFailure_, {}};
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
    items_.insert(account, secret);
    return Status::ok;
}

SecretStore::Status FakeSecretStore::remove(const QString& account)
{
    ++removeCount_;
    if (removeFailure_)
        return *removeFailure_;
    return items_.remove(account) > 0 ? Status::ok : Status::notFound;
}

std::optional<QByteArray> FakeSecretStore::item(const QString& account) const
{
    const auto found = items_.constFind(account);
    return found == items_.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
}

} // namespace platform::sim
