#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QPromise>
#include <memory>
#include <optional>
#include <vector>

namespace platform::sim {

// Secrets in memory, kept in a default collection that may be locked or missing. A failure
// set for an operation is answered instead of doing it, until cleared; a failing read may be
// notFound, to stand for an item the store cannot see. Calls answer at once, unless answers
// are held: then reads, writes and removals wait, in order, until they are released.
class FakeSecretStore final : public SecretStore {
public:
    enum class Collection { unlocked, locked, missing };

    ~FakeSecretStore() override;

    QCoro::Task<ReadResult> read(const QString& account) override;
    QCoro::Task<Status> write(const QString& account, const QByteArray& secret) override;
    QCoro::Task<Status> remove(const QString& account) override;
    QCoro::Task<Status> unlock() override;

    // A store that does not answer: calls made from now on wait until releaseAnswers().
    void holdAnswers() { held_ = true; }
    // The held calls are carried out, against the store as it is now.
    void releaseAnswers();

    void failReads(std::optional<Status> status) { readFailure_ = status; }
    void failWrites(std::optional<Status> status) { writeFailure_ = status; }
    void failRemoves(std::optional<Status> status) { removeFailure_ = status; }
    void setDefaultCollection(Collection collection) { collection_ = collection; }
    // What the user answers the desktop's unlock prompt: unlock, or dismiss it (the default).
    void answerUnlockPrompt(bool unlocks) { promptUnlocks_ = unlocks; }

    int readCount() const { return readCount_; }
    int writeCount() const { return writeCount_; }
    int removeCount() const { return removeCount_; }
    int unlockCount() const { return unlockCount_; }

    // The stored item, looked at without counting as a read.
    std::optional<QByteArray> item(const QString& account) const;
    void putItem(const QString& account, const QByteArray& secret) { items_.insert(account, secret); }

private:
    // What the collection answers before any item is looked at; none when it is open.
    std::optional<Status> collectionAnswer() const;
    // Until the answers are released, while they are held; false when the store went meanwhile.
    QCoro::Task<bool> answerable();

    ReadResult readNow(const QString& account);
    Status writeNow(const QString& account, const QByteArray& secret);
    Status removeNow(const QString& account);

    QHash<QString, QByteArray> items_;
    Collection collection_ = Collection::unlocked;
    bool promptUnlocks_ = false;
    std::optional<Status> readFailure_;
    std::optional<Status> writeFailure_;
    std::optional<Status> removeFailure_;
    int readCount_ = 0;
    int writeCount_ = 0;
    int removeCount_ = 0;
    int unlockCount_ = 0;
    bool held_ = false;
    std::vector<std::shared_ptr<QPromise<void>>> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform::sim
