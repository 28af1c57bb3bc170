#include "platform/native/BusCopyClaim.h"
#include "platform/native/LockCopyClaim.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using Outcome = platform::CopyClaim::Outcome;
using platform::native::BusCopyClaim;
using platform::native::LockCopyClaim;

namespace {

// Each claim made as a start of its own would make it: the lock in one runtime folder of the
// user's and, for a start with the session bus, a connection of its own to it, under one name
// for the application.
struct Starts {
    QTemporaryDir folder;
    QString name = "io.tallomar.Test" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QStringList connections;

    ~Starts()
    {
        for (const QString& connection : connections)
            QDBusConnection::disconnectFromBus(connection);
    }

    std::unique_ptr<LockCopyClaim> withBus()
    {
        connections << name + '-' + QString::number(connections.size());
        return std::make_unique<LockCopyClaim>(
            folder.path(), "tallomar",
            std::make_unique<BusCopyClaim>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connections.last()), name));
    }
    std::unique_ptr<LockCopyClaim> withoutBus() { return std::make_unique<LockCopyClaim>(folder.path(), "tallomar"); }
};

struct OnTheSessionBus : Starts {
    std::unique_ptr<LockCopyClaim> make() { return withBus(); }
};

struct WithoutABus : Starts {
    std::unique_ptr<LockCopyClaim> make() { return withoutBus(); }
};

template <typename Where>
struct CopyClaimTest : ::testing::Test {
    Where where;
    int handOvers = 0;

    // A claim that counts the starts that handed over to it.
    std::unique_ptr<platform::CopyClaim> counted()
    {
        auto claim = where.make();
        claim->onHandOver = [this] { ++handOvers; };
        return claim;
    }
    bool handOversReach(int count)
    {
        return QTest::qWaitFor([&] { return handOvers == count; }, 5000);
    }
};

using Places = ::testing::Types<OnTheSessionBus, WithoutABus>;
TYPED_TEST_SUITE(CopyClaimTest, Places);

} // namespace

TYPED_TEST(CopyClaimTest, OneStartHoldsTheClaimAndEveryOtherHandsOverToIt)
{
    auto first = this->counted();
    ASSERT_EQ(first->claim(10), Outcome::claimed);
    for (int start = 1; start <= 3; ++start) {
        EXPECT_EQ(this->where.make()->claim(10), Outcome::handedOver);
        EXPECT_TRUE(this->handOversReach(start));
    }

    // Gone with its holder: the next start holds it.
    first.reset();
    auto next = this->counted();
    EXPECT_EQ(next->claim(10), Outcome::claimed);
    EXPECT_EQ(this->where.make()->claim(10), Outcome::handedOver);
    EXPECT_TRUE(this->handOversReach(4));
}

// A start that comes while the running copy quits: that copy refuses, and the start waits for
// it to end, then holds the claim and runs.
TYPED_TEST(CopyClaimTest, ALeavingHolderRefusesAndTheStartRunsOnceItHasEnded)
{
    auto holder = this->counted();
    ASSERT_EQ(holder->claim(10), Outcome::claimed);
    holder->isLeaving = [] { return true; };
    QTimer::singleShot(300, [&] { holder.reset(); });
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(this->where.make()->claim(10), Outcome::claimed);
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_EQ(this->handOvers, 0);
}

// Neither a refusal nor a holder that never answers counts as handed over; past the wait the
// start knows no copy runs for it.
TYPED_TEST(CopyClaimTest, AHolderThatRefusesOrNeverAnswersIsNotHandedOver)
{
    auto leaving = this->where.make();
    ASSERT_EQ(leaving->claim(10), Outcome::claimed);
    leaving->isLeaving = [] { return true; };
    EXPECT_EQ(this->where.make()->claim(0.3), Outcome::unanswered);
    EXPECT_EQ(this->where.make()->takeOver(0.3), Outcome::unanswered);
    leaving.reset();

    // The lock held by a process that listens nowhere, as one hung before it could.
    const int silent = ::open(QFile::encodeName(this->where.folder.filePath("tallomar.lock")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(::flock(silent, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(this->where.make()->claim(0.3), Outcome::unanswered);
    ::close(silent);
    EXPECT_EQ(this->where.make()->claim(10), Outcome::claimed);
}

// A moved or updated copy starts while the copy that started it still ends.
TYPED_TEST(CopyClaimTest, ACopyTakingOverWaitsForTheHolderToGoThenHoldsTheClaim)
{
    auto holder = this->where.make();
    ASSERT_EQ(holder->claim(10), Outcome::claimed);
    QTimer::singleShot(300, [&] { holder.reset(); });
    auto replacing = this->counted();
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(replacing->takeOver(10), Outcome::claimed);
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_LT(waited.elapsed(), 5000);

    // A holder that stays past the wait is handed over to.
    EXPECT_EQ(this->where.make()->takeOver(0.3), Outcome::handedOver);
    EXPECT_TRUE(this->handOversReach(1));
    // With no holder there is nothing to wait for.
    replacing.reset();
    waited.restart();
    EXPECT_EQ(this->where.make()->takeOver(10), Outcome::claimed);
    EXPECT_LT(waited.elapsed(), 5000);
}

// A start from a terminal, a service or an ssh session may have no session bus, or a private
// one: the lock is the one claim all the same, and the hand-over finds the holder.
TEST(CopyClaimAcrossBuses, AStartWithoutTheBusAndOneWithItSeeEachOther)
{
    for (const bool holderHasTheBus : {true, false}) {
        SCOPED_TRACE(holderHasTheBus ? "the holder has the bus" : "the holder has none");
        Starts starts;
        int handOvers = 0;
        auto holder = holderHasTheBus ? starts.withBus() : starts.withoutBus();
        holder->onHandOver = [&] { ++handOvers; };
        ASSERT_EQ(holder->claim(10), Outcome::claimed);
        EXPECT_EQ((holderHasTheBus ? starts.withoutBus() : starts.withBus())->claim(10), Outcome::handedOver);
        EXPECT_TRUE(QTest::qWaitFor([&] { return handOvers == 1; }, 5000));
    }
}

// The holder answers the desktop's own call to come forward, and refuses it while leaving.
TEST(BusCopyClaim, TheHolderAnswersActivateOnTheBusAndRefusesItWhileLeaving)
{
    Starts starts;
    int handOvers = 0;
    auto holder = starts.withBus();
    holder->onHandOver = [&] { ++handOvers; };
    ASSERT_EQ(holder->claim(10), Outcome::claimed);
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, starts.name + "-desktop");
    starts.connections << starts.name + "-desktop";
    const auto activate = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(starts.name, '/' + QString(starts.name).replace('.', '/'),
                                                           "org.freedesktop.Application", "Activate");
        call << QVariantMap();
        return desktop.call(call, QDBus::BlockWithGui, 5000);
    };
    EXPECT_EQ(activate().type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handOvers == 1; }, 5000));

    holder->isLeaving = [] { return true; };
    EXPECT_EQ(activate().type(), QDBusMessage::ErrorMessage);
    QTest::qWait(100);
    EXPECT_EQ(handOvers, 1);
}
