#pragma once

#include "platform/SecretStore.h"

namespace platform::native {

// Generic items of the desktop's Secret Service on the session bus, matched by the attributes
// "service" and "account". Only unlock() asks the user for anything: elsewhere a locked item
// or collection answers Status::locked, so no other call waits on a prompt.
class SecretServiceStore final : public SecretStore {
public:
    explicit SecretServiceStore(QString service);

    ReadResult read(const QString& account) override;
    Status write(const QString& account, const QByteArray& secret) override;
    Status remove(const QString& account) override;
    QCoro::Task<Status> unlock() override;

private:
    QString service_;
};

} // namespace platform::native
