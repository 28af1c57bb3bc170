#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <optional>

namespace platform::sim {

// Secrets in memory. A failure set for an operation is answered instead of doing it, until
// cleared; a failing read may be notFound, to stand for an item the store cannot see.
class FakeSecretStore final : public SecretStore {
public:
    ReadResult read(const QString& account) override;
    Status write(const QString& account, const QByteArray& secret) override;
    Status remove(const QString& account) override;

    void failReads(std::optional<Status> status) { readFailure_ = status; }
    void failWrites(std::optional<Status> status) { writeFailure_ = status; }
    void failRemoves(std::optional<Status> status) { removeFailure_ = status; }

    int readCount() const { return readCount_; }
    int writeCount() const { return writeCount_; }
    int removeCount() const { return removeCount_; }

    // The stored item, looked at without counting as a read.
    std::optional<QByteArray> item(const QString& account) const;
    void putItem(const QString& account, const QByteArray& secret) { items_.insert(account, secret); }

private:
    QHash<QString, QByteArray> items_;
    std::optional<Status> readFailure_;
    std::optional<Status> writeFailure_;
    std::optional<Status> removeFailure_;
    int readCount_ = 0;
    int writeCount_ = 0;
    int removeCount_ = 0;
};

} // namespace platform::sim
