/*
 * Exercises a token holder that keeps values in memory in front of a secret store which may be
 * locked, slow or failing. get() answers at once from what is known, while lookup(), set() and
 * remove() are tasks that also report how the store responded. A value or a definite absence is
 * remembered, but a failed read is not, and a timeout keeps the store from being asked for 30
 * seconds. The fake store's counters prove when it was really asked, and a clock moved by hand
 * makes the waiting period exact.
 */
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/ManualClock.h"
#include "tallomar/core/Keychain.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using platform::SecretStore;
using Key = tallomar::Keychain::Key;

namespace {

// Members are built in the order declared, so the store and the clock exist before the Keychain
// that is given both, and they are destroyed after it.
struct KeychainFixture : ::testing::Test {
    platform::sim::FakeSecretStore store;
    platform::sim::ManualClock clock;
    tallomar::Keychain keychain{store, clock};

    // Each answered, as the store answers at once unless it is held.
    bool set(const std::optional<QString>& value, Key key) { return QCoro::waitFor(keychain.set(value, key)); }
    bool remove(Key key) { return QCoro::waitFor(keychain.remove(key)); }
    tallomar::Keychain::Lookup lookup(Key key) { return QCoro::waitFor(keychain.lookup(key)); }
};

QStringList* capturedLog = nullptr;

// Qt takes a plain function pointer as its message handler, so a capturing lambda will not do and
// the target list is reached through capturedLog. While that is null, messages are dropped.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLog)
        capturedLog->append(message);
}

} // namespace

TEST(KeychainKey, RawValuesAreTheAccountNames)
{
    // These strings are the names under which items lie in the store, so changing one would leave
    // tokens already stored there unfound.
    EXPECT_EQ(tallomar::Keychain::rawValue(Key::userToken), "user_token");
    EXPECT_EQ(tallomar::Keychain::rawValue(Key::deviceToken), "device_token");
    EXPECT_EQ(tallomar::Keychain::keyFromRawValue("user_token"), Key::userToken);
    EXPECT_EQ(tallomar::Keychain::keyFromRawValue("device_token"), Key::deviceToken);
    // The match is exact: a different case, a trailing space or a part of the name gives no key.
    for (const char* other : {"", "User_token", "user_token ", "token"})
        EXPECT_FALSE(tallomar::Keychain::keyFromRawValue(other)) << other;
}

TEST_F(KeychainFixture, EachKeyIsReadOnceWhetherPresentOrMissing)
{
    // putItem() fills the store behind the Keychain's back, so the first get() has to read it.
    store.putItem("device_token", "dev-123");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-123"));
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    }
    // Six calls to get() cost two reads, one for each key. The missing user token is remembered
    // just as the present one is.
    EXPECT_EQ(store.readCount(), 2);
}

TEST_F(KeychainFixture, AStoredValueIsServedFromMemory)
{
    EXPECT_TRUE(set(QString("usr-1"), Key::userToken));
    EXPECT_EQ(store.item("user_token"), QByteArray("usr-1"));
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-1"));
    EXPECT_TRUE(set(QString("usr-2"), Key::userToken));
    EXPECT_EQ(store.item("user_token"), QByteArray("usr-2"));
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-2"));
    EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);
    EXPECT_EQ(store.readCount(), 1); // only the device token
}

TEST_F(KeychainFixture, NothingOrEmptyRemovesAndIsKnownAbsent)
{
    for (const std::optional<QString>& value : {std::optional<QString>(), std::optional<QString>(QString(""))}) {
        // Puts the item back in each round, so the empty string also has something to remove and
        // not just a key that is already absent.
        store.putItem("user_token", "usr-1");
        const int readsBefore = store.readCount();
        EXPECT_TRUE(set(value, Key::userToken));
        EXPECT_FALSE(store.item("user_token"));
        EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
        // set() itself records the absence, so the following get() has no need to ask the store.
        EXPECT_EQ(store.readCount(), readsBefore);
    }
    // Both forms go through removal; an empty item is not written in place of the token.
    EXPECT_EQ(store.writeCount(), 0);
}

TEST_F(KeychainFixture, AFailedReadIsAskedAgain)
{
    store.putItem("device_token", "dev-123");
    for (auto failure : {SecretStore::Status::locked, SecretStore::Status::denied, SecretStore::Status::failed}) {
        store.failReads(failure);
        const int readsBefore = store.readCount();
        EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);
        EXPECT_FALSE(lookup(Key::deviceToken).known) << "could not say is not absent";
        // get() and lookup() each cause a read of their own, which gives the 2: a failure leaves
        // nothing in memory to answer from.
        EXPECT_EQ(store.readCount(), readsBefore + 2) << SecretStore::statusName(failure).toStdString();
    }
    store.failReads(std::nullopt);
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-123"));

    // A definite "not there" is remembered.
    store.failReads(SecretStore::Status::notFound);
    const auto absent = lookup(Key::userToken);
    EXPECT_TRUE(absent.known);
    EXPECT_EQ(absent.value, std::nullopt);
    store.failReads(std::nullopt);
    // The item turns up after its absence was recorded, and get() still says nothing is there. A
    // token added to the store from outside is not noticed by a Keychain that has already looked.
    store.putItem("user_token", "usr-late");
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
}

// An absence is definite only where the store could also keep the item: behind a locked
// default collection, or without one, the lookup says why it cannot answer.
TEST_F(KeychainFixture, ALockedOrMissingCollectionIsNoAbsenceUntilUnlocked)
{
    using Collection = platform::sim::FakeSecretStore::Collection;
    const std::vector<std::pair<Collection, SecretStore::Status>> rows = {
        {Collection::locked, SecretStore::Status::locked},
        {Collection::missing, SecretStore::Status::noCollection},
    };
    for (const auto& [collection, why] : rows) {
        SCOPED_TRACE(SecretStore::statusName(why).toStdString());
        store.setDefaultCollection(collection);
        // The item does not exist in either row, yet the answer must be "not known" together with
        // the reason, because the collection cannot be looked into.
        const auto found = lookup(Key::deviceToken);
        EXPECT_FALSE(found.known);
        EXPECT_EQ(found.why, why);
        EXPECT_EQ(QCoro::waitFor(keychain.unlock()), why) << "the prompt dismissed, or nothing to unlock";
    }

    store.setDefaultCollection(Collection::locked);
    // From here the fake accepts the prompt, so unlock() succeeds and the same lookup turns into a
    // definite absence.
    store.answerUnlockPrompt(true);
    EXPECT_EQ(QCoro::waitFor(keychain.unlock()), SecretStore::Status::ok);
    const auto found = lookup(Key::deviceToken);
    EXPECT_TRUE(found.known);
    EXPECT_EQ(found.value, std::nullopt);
    // Two attempts in the loop and one after it; the store is asked to unlock even when there is
    // no collection.
    EXPECT_EQ(store.unlockCount(), 3);
}

TEST_F(KeychainFixture, AFailedWriteKeepsTheValueInMemoryAndTheSecretOutOfTheLog)
{
    store.putItem("device_token", "dev-old");
    // Loads the old value into memory first, so the later get() shows that the failed write really
    // replaced it there.
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-old"));

    QStringList log;
    capturedLog = &log;
    const auto previousHandler = qInstallMessageHandler(captureMessage);
    store.failWrites(SecretStore::Status::locked);
    const bool stored = set(QString("dev-new-secret"), Key::deviceToken);
    // The old handler goes back and the pointer is cleared before log leaves scope; otherwise a
    // later message would be appended to a destroyed list.
    qInstallMessageHandler(previousHandler);
    capturedLog = nullptr;

    EXPECT_FALSE(stored);
    EXPECT_EQ(store.item("device_token"), QByteArray("dev-old"));
    // The running process goes on with the new token; the next start finds the old one.
    const int readsBefore = store.readCount();
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-new-secret"));
    EXPECT_EQ(store.readCount(), readsBefore);

    // A failed write leaves exactly one message. It names the account so the failure can be
    // traced, but must not contain the token.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().startsWith("[llavero] "));
    EXPECT_TRUE(log.front().contains("device_token"));
    EXPECT_FALSE(log.front().contains("dev-new-secret"));
}

TEST_F(KeychainFixture, AStoreThatTimedOutIsLeftAloneForThirtySeconds)
{
    store.putItem("device_token", "dev-1");
    store.failReads(SecretStore::Status::timedOut);
    EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);
    // The store works again from here on, so the refusals below come from the Keychain's own
    // waiting period.
    store.failReads(std::nullopt);
    const int readsBefore = store.readCount();

    // Meanwhile every call answers the failure without asking: not "absent", nothing stored.
    clock.advance(29.5);
    EXPECT_FALSE(lookup(Key::deviceToken).known);
    EXPECT_FALSE(set(QString("usr-1"), Key::userToken));
    // set() returned false because nothing was stored, but the value is still kept in memory for
    // this process.
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-1"));
    EXPECT_FALSE(remove(Key::userToken));
    EXPECT_EQ(store.readCount(), readsBefore);
    EXPECT_EQ(store.writeCount(), 0);
    EXPECT_EQ(store.removeCount(), 0);

    // 29.5 + 0.5 makes exactly 30 seconds, and at that moment the store is asked again: the end of
    // the period is not part of it.
    clock.advance(0.5);
    EXPECT_EQ(keychain.get(Key::deviceToken), QString("dev-1"));
    EXPECT_EQ(store.readCount(), readsBefore + 1);

    // A write that times out starts the quiet period too.
    store.failWrites(SecretStore::Status::timedOut);
    EXPECT_FALSE(set(QString("usr-2"), Key::userToken));
    store.failWrites(std::nullopt);
    EXPECT_FALSE(set(QString("usr-3"), Key::userToken));
    // The one write counted is the attempt that timed out. "usr-3" was refused without asking,
    // although the store would have accepted it by then.
    EXPECT_EQ(store.writeCount(), 1);
    clock.advance(30);
    EXPECT_TRUE(set(QString("usr-4"), Key::userToken));
    EXPECT_EQ(store.item("user_token"), QByteArray("usr-4"));
}

TEST_F(KeychainFixture, RemoveLeavesTheKeyAbsentEvenWhenTheStoreFails)
{
    store.putItem("user_token", "usr-1");
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-1"));
    store.failRemoves(SecretStore::Status::failed);
    // False tells the caller that the store did not delete the item, while memory already treats
    // the key as absent.
    EXPECT_FALSE(remove(Key::userToken));
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    // The single read is the first get(); the absence recorded by remove() answers the second.
    EXPECT_EQ(store.readCount(), 1);

    store.failRemoves(std::nullopt);
    EXPECT_TRUE(remove(Key::userToken));
    EXPECT_TRUE(remove(Key::userToken)); // nothing left to delete is no failure
    EXPECT_FALSE(store.item("user_token"));
}

TEST_F(KeychainFixture, BytesThatAreNotUtf8AreNoToken)
{
    // The length is given explicitly: two bytes that are not valid in UTF-8, a space and "tok"
    // make 6. Such an item counts as a definite absence, so the second get() causes no further
    // read.
    store.putItem("user_token", QByteArray("\xff\xfe tok", 6));
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    EXPECT_EQ(store.readCount(), 1);
    // The bytes C3 A9 are the UTF-8 form of é, so text beyond ASCII is accepted when it is well
    // formed.
    store.putItem("device_token", "d\xc3\xa9v");
    EXPECT_EQ(keychain.get(Key::deviceToken), QString::fromUtf8("dév"));
}

// A store that has not answered yet holds up no caller: the key is simply not known, one read
// is asked for however often it is looked up, and its answer does not undo a value set
// meanwhile. An answer that comes after the Keychain is gone changes nothing.
TEST_F(KeychainFixture, AStoreThatHasNotAnsweredHoldsUpNoCaller)
{
    store.putItem("device_token", "dev-1");
    store.holdAnswers();
    EXPECT_EQ(keychain.get(Key::deviceToken), std::nullopt);
    EXPECT_EQ(keychain.get(Key::userToken), std::nullopt);
    QCoro::Task<tallomar::Keychain::Lookup> device = keychain.lookup(Key::deviceToken);
    EXPECT_FALSE(device.isReady());
    // Three requests for two keys gave two reads, since lookup() joins the read that get() had
    // already started for the device token.
    EXPECT_EQ(store.readCount(), 2);

    // The read of the user token is still open here, and its answer will be "absent". Released
    // later, that answer must not overwrite the value set now.
    QCoro::Task<bool> stored = keychain.set(QString("usr-new"), Key::userToken);
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-new")) << "in memory at once";
    EXPECT_FALSE(stored.isReady());
    store.releaseAnswers();
    EXPECT_EQ(QCoro::waitFor(device).value, QString("dev-1"));
    EXPECT_TRUE(QCoro::waitFor(stored));
    EXPECT_EQ(keychain.get(Key::userToken), QString("usr-new")) << "the older read's absence came after";
    EXPECT_EQ(store.item("user_token"), QByteArray("usr-new"));
    EXPECT_EQ(store.readCount(), 2);

    store.holdAnswers();
    {
        tallomar::Keychain leaving(store, clock);
        // This second Keychain starts with empty memory, so get() opens a read that is still
        // unanswered when the object is destroyed.
        EXPECT_EQ(leaving.get(Key::deviceToken), std::nullopt);
    }
    store.releaseAnswers();
    // Runs whatever the released answer has queued. There is no expectation to check; the test
    // passes if that work does not touch the destroyed Keychain.
    QCoreApplication::processEvents();
}
