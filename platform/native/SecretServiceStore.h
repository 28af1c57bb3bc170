#pragma once

#include "platform/SecretStore.h"

#include <QFuture>
#include <functional>
#include <memory>

namespace platform::native {

// Generic items of the desktop's Secret Service on the session bus, matched by the attributes
// "service" and "account". Only unlock() asks the user for anything: elsewhere a locked item
// or collection answers Status::locked, so no other call waits on a prompt. Reads, writes and
// removals run on a thread of the store's own, one after another.
class SecretServiceStore final : public SecretStore {
public:
    explicit SecretServiceStore(QString service);
    ~SecretServiceStore() override;

    QCoro::Task<ReadResult> read(const QString& account) override;
    QCoro::Task<Status> write(const QString& account, const QByteArray& secret) override;
    QCoro::Task<Status> remove(const QString& account) override;
    QCoro::Task<Status> unlock() override;

private:
    class Worker;
    template <typename Answer> QFuture<Answer> answered(std::function<Answer()> call, Answer late);

    QString service_;
    std::shared_ptr<Worker> worker_;
};

} // namespace platform::native
