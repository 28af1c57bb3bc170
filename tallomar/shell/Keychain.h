#pragma once

#include <QMutex>
#include <QString>
#include <map>
#include <optional>

namespace platform {
class SecretStore;
}

namespace tallomar {

// The only access to the two stored tokens. Each value is cached for the life of the process,
// an absent item too, so frequent callers cost a lookup under a lock. Only a definite "not
// there" is remembered as absent: a locked, refused or failed read is asked again next time.
// Callable from any thread; the store is never called with the lock held.
class Keychain {
public:
    enum class Key { userToken, deviceToken };

    // "user_token" and "device_token", also the items' account names.
    static QString rawValue(Key key);
    static std::optional<Key> keyFromRawValue(const QString& rawValue);

    explicit Keychain(platform::SecretStore& store);

    std::optional<QString> get(Key key);
    // Nothing or an empty text removes the item. False when the store did not take it; the
    // value is then not cached, so the next get asks the store what it really holds.
    bool set(const std::optional<QString>& value, Key key);
    // The key reads as absent afterwards even when the store failed to delete; false then.
    bool remove(Key key);

private:
    platform::SecretStore& store_;
    QMutex lock_;
    std::map<Key, std::optional<QString>> memory_;
};

} // namespace tallomar
