#pragma once

#include "platform/SecretStore.h"

#include <QCoroTask>
#include <QMutex>
#include <QString>
#include <map>
#include <optional>

namespace platform {
class Clock;
}

namespace tallomar {

// The only access to the two stored tokens. Each value is cached for the life of the process,
// an absent item too, so frequent callers cost a lookup under a lock. Only a definite "not
// there" is remembered as absent: a locked, refused or failed read is asked again next time.
// A store that timed out is not asked again on the main thread for quietSeconds: meanwhile
// every call there answers as the store would have failed.
// Callable from any thread; the store is never called with the lock held.
class Keychain {
public:
    enum class Key { userToken, deviceToken };

    // "user_token" and "device_token", also the items' account names.
    static QString rawValue(Key key);
    static std::optional<Key> keyFromRawValue(const QString& rawValue);

    static constexpr double quietSeconds = 30;

    // What is known of an item: known once the store said what it holds (a value or a
    // definite "not there") or this process set it; not when the store could not say (locked,
    // no default collection, refused, failed, or quiet after a time-out).
    struct Lookup {
        bool known = false;
        std::optional<QString> value;
        // Why the store could not say; only when not known.
        platform::SecretStore::Status why = platform::SecretStore::Status::failed;
    };

    // Why the store could not say, and what the user can do about it, for a log line.
    static QString unreadableReason(platform::SecretStore::Status why);

    Keychain(platform::SecretStore& store, const platform::Clock& clock);

    Lookup lookup(Key key);
    // The value, with "could not say" read as none.
    std::optional<QString> get(Key key) { return lookup(key).value; }
    // Nothing or an empty text removes the item. The value is cached whatever the store
    // answers, so the running process goes on with it; false (and a log line) when the store
    // did not take it.
    bool set(const std::optional<QString>& value, Key key);
    // The key reads as absent afterwards even when the store failed to delete; false then.
    bool remove(Key key);
    // Asks the store to unlock, through the desktop's own prompt: ok once the store can answer.
    // Main thread only.
    QCoro::Task<platform::SecretStore::Status> unlock() { return store_.unlock(); }

private:
    // Whether the store may be asked from this thread now.
    bool mayAskStore();
    // Starts the quiet period when the store, asked, timed out.
    void noteAnswer(platform::SecretStore::Status status);

    platform::SecretStore& store_;
    const platform::Clock& clock_;
    QMutex lock_;
    std::map<Key, std::optional<QString>> memory_;
    std::optional<double> timedOutAt_; // monotonic seconds
};

} // namespace tallomar
