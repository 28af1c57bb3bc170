#include "FakeSessionManager.h"
#include "platform/native/SessionManagerClient.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Registering waits on the manager on a thread of its own. A client let go meanwhile (a quit
// during a slow registration) is never reached from that thread: the late answer is dropped and
// its connection closed.
TEST(SessionManagerClient, AClientGoneBeforeTheManagerAnswersDropsTheAnswer)
{
    FakeSessionManager manager;
    ASSERT_TRUE(manager.isListening());
    manager.holdsRegistrations = true;
    auto client = std::make_unique<platform::native::SessionManagerClient>(manager.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.registering() == 1; }, 5000));

    client.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    manager.answerRegistrations();
    EXPECT_EQ(manager.registered(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.connected() == 0; }, 5000)) << "the late connection is closed";
}
