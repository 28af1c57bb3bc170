#pragma once

#include "platform/SecretStore.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace platform {
class Clock;
}

namespace tallomar {

// The only access to the two stored tokens. Each value is cached for the life of the process,
// an absent item too, so frequent callers cost a lookup in memory. Only a definite "not there"
// is remembered as absent: a locked, refused or failed read is asked again next time. A store
// that timed out is not asked again for quietSeconds: meanwhile every call answers as the
// store would have failed.
// Main thread only. Nothing here waits on the store: a key not known yet is read in the
// background, and a value set or removed is in memory at once, whatever the store answers
// and whenever it does.
class Keychain {
public:
    enum class Key { userToken, deviceToken };

    // "user_token" and "device_token", also the items' account names.
    static QString rawValue(Key key);
    static std::optional<Key> keyFromRawValue(const QString& rawValue);

    static constexpr double quietSeconds = 30;

    // What is known of an item: known once the store said what it holds (a value or a
    // definite "not there") or this process set it; not when the store could not say (locked,
    // no default collection, refused, failed, or no answer in time).
    struct Lookup {
        bool known = false;
        std::optional<QString> value;
        // Why the store could not say; only when not known.
        platform::SecretStore::Status why = platform::SecretStore::Status::failed;
    };

    // Why the store could not say, and what the user can do about it, for a log line.
    static QString unreadableReason(platform::SecretStore::Status why);

    Keychain(platform::SecretStore& store, const platform::Clock& clock);

    // What the store holds, read when not known yet; the answer waits for the store's.
    QCoro::Task<Lookup> lookup(Key key);
    // The value known now, with "could not say" read as none. A key not known yet is read in
    // the background for the next call; a store that answers at once answers this one.
    std::optional<QString> get(Key key);
    // Nothing or an empty text removes the item. The value is cached at once whatever the
    // store answers, so the running process goes on with it; false (and a log line) when the
    // store did not take it.
    QCoro::Task<bool> set(std::optional<QString> value, Key key);
    // The key reads as absent at once, even when the store fails to delete; false then.
    QCoro::Task<bool> remove(Key key);
    // Asks the store to unlock, through the desktop's own prompt: ok once the store can answer.
    QCoro::Task<platform::SecretStore::Status> unlock() { return store_.unlock(); }

private:
    // What is cached, shared with the store's answers still on their way: an answer that comes
    // after the Keychain is gone changes nothing.
    struct Memory {
        std::map<Key, std::optional<QString>> values;
        // Moves at every set and remove, so that an older read does not undo them.
        std::map<Key, quint64> changes;
        // The read of each key under way.
        std::map<Key, QFuture<Lookup>> reads;
        std::optional<double> timedOutAt; // monotonic seconds
    };

    std::optional<Lookup> remembered(Key key) const;
    void remember(Key key, std::optional<QString> value);
    // The read of the key under way, else a new one; answered at once while the store is quiet.
    QFuture<Lookup> read(Key key);
    // One read; its answer goes to memory, unless the key changed meanwhile, and to `answer`.
    static QCoro::Task<> carryOut(std::weak_ptr<Memory> memory, platform::SecretStore& store,
                                  const platform::Clock& clock, Key key, std::shared_ptr<QPromise<Lookup>> answer);
    // Whether the store may be asked now.
    bool mayAskStore();
    // Starts the quiet period when the store, asked, timed out.
    static void noteAnswer(Memory& memory, const platform::Clock& clock, platform::SecretStore::Status status);

    platform::SecretStore& store_;
    const platform::Clock& clock_;
    std::shared_ptr<Memory> memory_ = std::make_shared<Memory>();
};

} // namespace tallomar
