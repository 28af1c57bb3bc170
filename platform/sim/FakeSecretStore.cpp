/*
 * Keeps secrets in memory and can hold its answers back. read(), write() and remove() count the
 * call, wait in answerable() while answers are held, and only then consult the scripted failure,
 * the collection's state and the items, in that order. The answer therefore reflects the store at
 * release, not at the call. unlock() does not wait.
 */
#include "platform/sim/FakeSecretStore.h"

#include <QCoroFuture>
#include <utility>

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

// A held call may resume after the store is gone. It shares this flag, finds it false and answers
// failed without touching a member.
FakeSecretStore::~FakeSecretStore()
{
    *alive_ = false;
}

void FakeSecretStore::releaseAnswers()
{
    // Cleared first, so that calls made by a resumed caller go straight through. The list is
    // likewise emptied before the loop, which then runs over promises nobody else changes.
    held_ = false;
    for (const auto& waiting : std::exchange(waiting_, {}))
        waiting->finish();
}

QCoro::Task<bool> FakeSecretStore::answerable()
{
    // A copy of its own, because the member cannot be read after the wait if the store was
    // destroyed meanwhile.
    const std::shared_ptr<bool> alive = alive_;
    if (held_) {
        auto released = std::make_shared<QPromise<void>>();
        released->start();
        waiting_.push_back(released);
        const QFuture<void> release = released->future();
        co_await release;
    }
    co_return *alive;
}

QCoro::Task<SecretStore::ReadResult> FakeSecretStore::read(const QString& account)
{
    ++readCount_;
    // The reference may dangle once the coroutine is suspended, so the account is copied before
    // the wait; write() does the same with the secret.
    const QString name = account;
    if (!co_await answerable())
        co_return {Status::failed, {}};
    co_return readNow(name);
}

QCoro::Task<SecretStore::Status> FakeSecretStore::write(const QString& account, const QByteArray& secret)
{
    ++writeCount_;
    const QString name = account;
    const QByteArray value = secret;
    if (!co_await answerable())
        co_return Status::failed;
    co_return writeNow(name, value);
}

QCoro::Task<SecretStore::Status> FakeSecretStore::remove(const QString& account)
{
    ++removeCount_;
    const QString name = account;
    if (!co_await answerable())
        co_return Status::failed;
    co_return removeNow(name);
}

SecretStore::ReadResult FakeSecretStore::readNow(const QString& account)
{
    if (readFailure_)
        return {*readFailure_, {}};
    if (const auto answer = collectionAnswer())
        return {*answer, {}};
    const auto found = items_.constFind(account);
    if (found == items_.constEnd())
        return {Status::notFound, {}};
    return {Status::ok, *found};
}

SecretStore::Status FakeSecretStore::writeNow(const QString& account, const QByteArray& secret)
{
    if (writeFailure_)
        return *writeFailure_;
    if (const auto answer = collectionAnswer())
        return *answer;
    items_.insert(account, secret);
    return Status::ok;
}

SecretStore::Status FakeSecretStore::removeNow(const QString& account)
{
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
    // With promptUnlocks_ false a locked collection stays so and the answer is locked; a missing
    // one gives noCollection either way.
    co_return collectionAnswer().value_or(Status::ok);
}

std::optional<QByteArray> FakeSecretStore::item(const QString& account) const
{
    const auto found = items_.constFind(account);
    return found == items_.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
}

} // namespace platform::sim
