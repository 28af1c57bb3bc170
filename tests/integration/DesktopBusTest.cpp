#include "platform/native/LogindPowerEvents.h"
#include "platform/native/LogindSessionState.h"
#include "platform/native/X11InputIdle.h"
#include "platform/native/XConnection.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

using platform::native::LogindPowerEvents;
using platform::native::LogindSessionState;

namespace {

const QString login1 = "org.freedesktop.login1";
const QString sessionPath = "/org/freedesktop/login1/session/auto";
const QString screenSaver = "org.freedesktop.ScreenSaver";
const QString idleMonitor = "org.gnome.Mutter.IdleMonitor";

// logind, the screen saver and the compositor's idle monitor, as far as the backends ask
// them, on the private session bus. They answer from a thread of their own: the backends
// block the main thread while they wait.
class FakeServices final : public QDBusVirtualObject {
public:
    struct Answers {
        QVariant lockedHint; // an invalid QVariant: the property does not exist
        QVariant active;
        QVariant screenSaverActive;
        QVariant idleTime;
    };

    void set(const Answers& answers)
    {
        QMutexLocker lock(&mutex_);
        answers_ = answers;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex_);
        QVariant answer;
        if (message.path() == sessionPath && message.member() == "Get" && message.arguments().size() == 2
            && message.arguments()[0].toString() == "org.freedesktop.login1.Session") {
            const QString property = message.arguments()[1].toString();
            answer = property == "LockedHint" ? answers_.lockedHint : property == "Active" ? answers_.active : QVariant();
            if (answer.isValid())
                answer = QVariant::fromValue(QDBusVariant(answer));
        } else if (message.path() == "/org/freedesktop/ScreenSaver" && message.member() == "GetActive") {
            answer = answers_.screenSaverActive;
        } else if (message.path() == "/org/gnome/Mutter/IdleMonitor/Core" && message.member() == "GetIdletime") {
            answer = answers_.idleTime;
        }
        connection.send(answer.isValid() ? message.createReply(answer)
                                         : message.createErrorReply(QDBusError::UnknownProperty, "no such value"));
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

private:
    QMutex mutex_;
    Answers answers_;
};

struct DesktopBus : ::testing::Test {
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-desktop-services");
    FakeServices services;
    QThread thread;

    void SetUp() override
    {
        ASSERT_TRUE(owner.isConnected()) << "needs a session bus (scripts/test starts one)";
        services.moveToThread(&thread);
        thread.start();
        for (const QString& name : {login1, screenSaver, idleMonitor})
            ASSERT_TRUE(owner.registerService(name)) << name.toStdString();
        for (const QString& path : {sessionPath, QString("/org/freedesktop/ScreenSaver"),
                                    QString("/org/gnome/Mutter/IdleMonitor/Core")})
            ASSERT_TRUE(owner.registerVirtualObject(path, &services));
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(owner.name());
        thread.quit();
        thread.wait();
    }
};

} // namespace

// The private session bus stands in for the system bus: logind's answers are what count.
TEST_F(DesktopBus, SessionLockAndConsoleFromLogindElseTheScreenSaver)
{
    LogindSessionState session(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    struct Case {
        const char* what;
        FakeServices::Answers answers;
        std::optional<bool> locked;
        std::optional<bool> onConsole;
    };
    const std::vector<Case> cases{
        {"locked in the foreground", {true, true, false, {}}, true, true},
        {"unlocked, another session in front", {false, false, true, {}}, false, false},
        {"no lock hint: the screen saver says", {{}, {}, true, {}}, true, std::nullopt},
        {"a hint of the wrong type is no hint", {QString("yes"), 1, false, {}}, false, std::nullopt},
        {"nobody can say", {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        services.set(c.answers);
        EXPECT_EQ(session.isScreenLocked(), c.locked) << c.what;
        EXPECT_EQ(session.isOnConsole(), c.onConsole) << c.what;
    }
}

TEST_F(DesktopBus, UnreachableBusesCannotSay)
{
    QDBusConnection none("never-connected");
    LogindSessionState session(none, none);
    EXPECT_EQ(session.isScreenLocked(), std::nullopt);
    EXPECT_EQ(session.isOnConsole(), std::nullopt);
    LogindPowerEvents power(none);
    EXPECT_FALSE(power.isListening());
}

TEST_F(DesktopBus, InputSystemIdleFromTheCompositorsIdleMonitor)
{
    platform::native::X11InputIdle idle(std::make_shared<platform::native::XConnection>(":9999"),
                                        QDBusConnection::sessionBus());
    services.set({{}, {}, {}, QVariant::fromValue(qulonglong(4500))});
    EXPECT_EQ(idle.inputSystemIdleSeconds(), 4.5);
    services.set({{}, {}, {}, QVariant::fromValue(QString("4500"))});
    EXPECT_EQ(idle.inputSystemIdleSeconds(), std::nullopt);
    services.set({});
    EXPECT_EQ(idle.inputSystemIdleSeconds(), std::nullopt);
}

TEST_F(DesktopBus, SleepNoticesOnlyFromLogindItself)
{
    LogindPowerEvents power(QDBusConnection::sessionBus());
    ASSERT_TRUE(power.isListening());
    QSignalSpy sleeping(&power, &platform::PowerEvents::willSleep);
    QSignalSpy waking(&power, &platform::PowerEvents::didWake);
    const auto prepareForSleep = [](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                         "PrepareForSleep");
        signal << start;
        return signal;
    };

    // An impostor's notice goes first; the round trip after it makes sure the bus has routed
    // it before the genuine one follows.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "impostor");
    ASSERT_TRUE(impostor.send(prepareForSleep(false)));
    ASSERT_TRUE(impostor.interface()->isServiceRegistered(login1).value());
    ASSERT_TRUE(owner.send(prepareForSleep(true)));
    ASSERT_TRUE(sleeping.wait(5000));
    EXPECT_EQ(waking.count(), 0);

    ASSERT_TRUE(owner.send(prepareForSleep(false)));
    ASSERT_TRUE(waking.wait(5000));
    EXPECT_EQ(sleeping.count(), 1);
    QDBusConnection::disconnectFromBus(impostor.name());
}
