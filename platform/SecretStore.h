#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace platform {

// The user's secret storage, one item per account name under a service fixed by the backend.
// Every answer says whether the store really answered: a definite "not there" is kept apart
// from a locked store, a refusal and any other failure, so a caller never mistakes a failure
// for an absent secret. "Not there" is definite only where the store could also keep the
// item: its default collection exists and is unlocked.
//
// Main thread only. No call blocks its caller: each answers through its task, at once or
// later; a store that does not answer within its bound answers timedOut, and may still carry
// the call out afterwards. Calls are carried out in the order they were made.
class SecretStore {
public:
    enum class Status {
        ok,
        notFound,     // the store answered: no such item
        locked,       // the item or its collection is locked; no prompt is shown
        noCollection, // the store has no default collection (none was ever made)
        denied,       // the store refused access
        timedOut,     // the store did not answer in time
        failed,       // anything else: no store, a broken connection, a protocol error
    };

    struct ReadResult {
        Status status = Status::failed;
        QByteArray secret; // only with Status::ok
    };

    virtual ~SecretStore() = default;

    virtual QCoro::Task<ReadResult> read(const QString& account) = 0;
    // Replaces the item's secret in place when it exists, else creates it.
    virtual QCoro::Task<Status> write(const QString& account, const QByteArray& secret) = 0;
    // notFound when there was nothing to delete.
    virtual QCoro::Task<Status> remove(const QString& account) = 0;
    // Asks the store to unlock its default collection; the desktop may show its own prompt, so
    // the answer can take as long as the user does: ok once unlocked (or when it was), locked
    // when the user dismissed the prompt.
    virtual QCoro::Task<Status> unlock() = 0;

    static QString statusName(Status status);
};

} // namespace platform
