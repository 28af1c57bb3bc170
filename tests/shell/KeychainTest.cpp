/*
 * Checks how the keychain caches two tokens in front of a secret store. Read, write and remove
 * failures are switched on in a fake store, and its counters show whether an answer came from
 * memory or from the store. Found values and definite absences are remembered, while a failed read
 * or write leaves the next get to ask the store again. Items put straight into the store bypass
 * the cache, which lets a test make the two differ on purpose.
 */
#include "platform/sim/FakeSecretStore.h"
#include "tallomar/shell/Keychain.h"

#include <QStringList>
#include <gtest/gtest.h>

using platform::SecretStore;
using Key = tallomar::Keychain::Key;

namespace {

// The store is declared first because members are built in that order and the keychain is
// constructed from it.
struct KeychainFixture : ::testing::Test {
    platform::sim::FakeSecretStore store;
    tallomar::Keychain keychain{store};
};

// A Qt message handler is a plain function without captures, so the list it fills has to be
// reached through a global. While this is null, messages are dropped.
QStringList* capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLog)
        capturedLog->append(message);
}

} // namespace

TEST(KeychainKey, RawValuesAreTheAccountNames)
{
    // These strings name the items in the store. Changing one would leave tokens saved under the
    // old name unfound.
    EXPECT_EQ(tallomar::Keychain::rawValue(Key::userToken), "user_token");
    EXPECT_EQ(tallomar::Keychain::rawValue(Key::deviceToken), "device_token");
    EXPECT_EQ(tallomar::Keychain::keyFromRawValue("user_token"), Key::userToken);
    EXPECT_EQ(tallomar::Keychain::keyFromRawValue("device_token"), Key::deviceToken);
    // The match is exact: a capital letter, a trailing blank or a part of the name gives no key.
    for (const char* other : {"", "User_token", "user_token ", "token"})
        EXPECT_FALSE(tallomar::Keychain::keyFromRawValue(other)) << other;
}

TEST_F(KeychainFixture, EachKeyIsReadOnceWhetherPresentOrMissing)
{
    store.putItem("device_token", "dev-123");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-123"));
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    }
    // Six gets, two reads: one for the value found and one for the missing one.
    EXPECT_EQ(store.readCount(), 2);
}

TEST_F(KeychainFixture, AStoredValueIsServedFromMemory)
{
    EXPECT_TRUE(keychain.set(QString("usr-1"), Key::userToken));
    EXPECT_EQ(store.item("user_token"), QByteArray("usr-1"));
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-1"));
    EXPECT_TRUE(keychain.set(QString("usr-2"), Key::userToken));
    EXPECT_EQ(store.item("user_token"), QByteArray("usr-2"));
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-2"));
    EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);
    EXPECT_EQ(store.readCount(), 1); // only the device token
}

TEST_F(KeychainFixture, NothingOrEmptyRemovesAndIsKnownAbsent)
{
    // The second pass starts with the key already known as absent, yet set must still reach the
    // store, because putItem has placed a new item there.
    for (const std::optional<QString>& value : {std::optional<QString>(), std::optional<QString>(QString(""))}) {
        store.putItem("user_token", "usr-1");
        const int readsBefore = store.readCount();
        EXPECT_TRUE(keychain.set(value, Key::userToken));
        EXPECT_FALSE(store.item("user_token"));
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
        EXPECT_EQ(store.readCount(), readsBefore);
    }
    // An empty string is removed, not written as an empty item.
    EXPECT_EQ(store.writeCount(), 0);
}

TEST_F(KeychainFixture, AFailedReadIsAskedAgain)
{
    store.putItem("device_token", "dev-123");
    for (auto failure : {SecretStore::Status::locked, SecretStore::Status::denied, SecretStore::Status::failed}) {
        store.failReads(failure);
        const int readsBefore = store.readCount();
        EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);
        EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);
        // Two gets cost two reads for each kind of failure, so none of them was remembered as a
        // missing item.
        EXPECT_EQ(store.readCount(), readsBefore + 2) << SecretStore::statusName(failure).toStdString();
    }
    store.failReads(std::nullopt);
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-123"));

    // A definite "not there" is remembered.
    store.failReads(SecretStore::Status::notFound);
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    store.failReads(std::nullopt);
    store.putItem("user_token", "usr-late");
    // The item exists by now, but the earlier notFound still answers from memory.
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
}

TEST_F(KeychainFixture, AFailedWriteIsNotTakenForStoredAndKeepsTheSecretOutOfTheLog)
{
    store.putItem("device_token", "dev-old");
    // Fills the cache first, so the failed write below has a remembered value to drop.
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-old"));

    QStringList log;
    capturedLog = &log;
    // The handler is swapped only around the one call. Nothing between here and the reset may
    // leave the test early, or the global would keep pointing to a list that no longer exists.
    const auto previousHandler = qInstallMessageHandler(captureMessage);
    store.failWrites(SecretStore::Status::locked);
    const bool stored = keychain.set(QString("dev-new-secret"), Key::deviceToken);
    qInstallMessageHandler(previousHandler);
    capturedLog = nullptr;

    EXPECT_FALSE(stored);
    EXPECT_EQ(store.item("device_token"), QByteArray("dev-old"));
    // The cache forgets the key, so the store is asked what it really holds.
    const int readsBefore = store.readCount();
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-old"));
    EXPECT_EQ(store.readCount(), readsBefore + 1);

    // Fatal, because front() may not be called on an empty list.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().startsWith("[llavero] "));
    EXPECT_TRUE(log.front().contains("device_token"));
    EXPECT_FALSE(log.front().contains("dev-new-secret"));
}

TEST_F(KeychainFixture, RemoveLeavesTheKeyAbsentEvenWhenTheStoreFails)
{
    store.putItem("user_token", "usr-1");
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-1"));
    store.failRemoves(SecretStore::Status::failed);
    EXPECT_FALSE(keychain.remove(Key::userToken));
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    // The only read is the first get. After a failed remove the key counts as absent without
    // asking the store, unlike after a failed write.
    EXPECT_EQ(store.readCount(), 1);

    store.failRemoves(std::nullopt);
    EXPECT_TRUE(keychain.remove(Key::userToken));
    EXPECT_TRUE(keychain.remove(Key::userToken)); // nothing left to delete is no failure
    EXPECT_FALSE(store.item("user_token"));
}

TEST_F(KeychainFixture, BytesThatAreNotUtf8AreNoToken)
{
    // The length counts two bytes that can't begin UTF-8 text, a blank and three letters: 2 + 1 +
    // 3 = 6.
    store.putItem("user_token", QByteArray("\xff\xfe tok", 6));
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    // The undecodable item is remembered as absent, so the second get causes no further read.
    EXPECT_EQ(store.readCount(), 1);
    store.putItem("device_token", "d\xc3\xa9v");
    EXPECT_EQ(keychain.get(Key::deviceToken), QString::fromUtf8("dév"));
}
