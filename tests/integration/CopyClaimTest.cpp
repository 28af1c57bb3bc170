#include "platform/native/BusCopyClaim.h"
#include "platform/native/LockCopyClaim.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

using Outcome = platform::CopyClaim::Outcome;

namespace {

// Each claim made as a start of its own would make it: a connection of its own to the
// session bus under one name for the application.
struct OnTheSessionBus {
    QString name = "io.tallomar.Test" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QStringList connections;

    ~OnTheSessionBus()
    {
        for (const QString& connection : connections)
            QDBusConnection::disconnectFromBus(connection);
    }

    std::unique_ptr<platform::CopyClaim> make()
    {
        connections << name + '-' + QString::number(connections.size());
        return std::make_unique<platform::native::BusCopyClaim>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connections.last()), name);
    }
};

// Without a bus: one runtime folder of the user's.
struct InTheRuntimeFolder {
    QTemporaryDir folder;

    std::unique_ptr<platform::CopyClaim> make()
    {
        return std::make_unique<platform::native::LockCopyClaim>(folder.path(), "tallomar");
    }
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

using Places = ::testing::Types<OnTheSessionBus, InTheRuntimeFolder>;
TYPED_TEST_SUITE(CopyClaimTest, Places);

} // namespace

TYPED_TEST(CopyClaimTest, OneStartHoldsTheClaimAndEveryOtherHandsOverToIt)
{
    auto first = this->counted();
    ASSERT_EQ(first->claim(), Outcome::claimed);
    for (int start = 1; start <= 3; ++start) {
        EXPECT_EQ(this->where.make()->claim(), Outcome::handedOver);
        EXPECT_TRUE(this->handOversReach(start));
    }

    // Gone with its holder: the next start holds it.
    first.reset();
    auto next = this->counted();
    EXPECT_EQ(next->claim(), Outcome::claimed);
    EXPECT_EQ(this->where.make()->claim(), Outcome::handedOver);
    EXPECT_TRUE(this->handOversReach(4));
}

// A moved or updated copy starts while the copy that started it still ends.
TYPED_TEST(CopyClaimTest, ACopyTakingOverWaitsForTheHolderToGoThenHoldsTheClaim)
{
    auto holder = this->where.make();
    ASSERT_EQ(holder->claim(), Outcome::claimed);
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
