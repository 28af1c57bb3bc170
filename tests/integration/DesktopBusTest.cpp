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
#include <QTest>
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

    // How many questions the session's backend asked logind and the screen saver.
    int sessionQuestions()
    {
        QMutexLocker lock(&mutex_);
        return sessionQuestions_;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex_);
        if (message.path() == sessionPath || message.path() == "/org/freedesktop/ScreenSaver")
            ++sessionQuestions_;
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
    int sessionQuestions_ = 0;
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

// The private session bus stands in for the system bus. The session is locked when logind or the
// screen saver says so. Each case's services come back anew, as after a restart, and are asked
// again.
TEST_F(DesktopBus, SessionLockedWhenLogindOrTheScreenSaverSaysSo)
{
    LogindSessionState session(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    struct Case {
        const char* what;
        FakeServices::Answers answers;
        std::optional<bool> locked;
        std::optional<bool> onConsole;
    };
    // Each case answers otherwise than the one before it, so an answer kept too long shows.
    const std::vector<Case> cases{
        {"locked in the foreground", {true, true, false, {}}, true, true},
        {"unlocked, another session in front", {false, false, false, {}}, false, false},
        {"logind unlocked, a locker that tells only the screen saver", {false, true, true, {}}, true, true},
        {"no lock hint: the screen saver says", {{}, {}, true, {}}, true, std::nullopt},
        {"no lock hint, the screen saver unlocked", {{}, true, false, {}}, false, true},
        {"a hint of the wrong type is no hint", {QString("yes"), 1, false, {}}, false, std::nullopt},
        {"nobody can say", {}, std::nullopt, std::nullopt},
    };
    using Pair = std::pair<std::optional<bool>, std::optional<bool>>;
    for (const auto& c : cases) {
        services.set(c.answers);
        for (const QString& name : {login1, screenSaver}) {
            ASSERT_TRUE(owner.unregisterService(name));
            ASSERT_TRUE(owner.registerService(name));
        }
        const Pair expected{c.locked, c.onConsole};
        const bool settled = QTest::qWaitFor(
            [&] { return Pair{session.isScreenLocked(), session.isOnConsole()} == expected; }, 5000);
        EXPECT_TRUE(settled) << c.what;
    }
}

// Once answered, the session is not asked again until logind or the screen saver tells of a change.
TEST_F(DesktopBus, SessionAnswersFollowTheChangeSignals)
{
    LogindSessionState session(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    services.set({false, true, false, {}});
    // The services answer in turn: once they answered this, they have counted every question before.
    const auto questionsAsked = [&] {
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(idleMonitor, "/org/gnome/Mutter/IdleMonitor/Core", idleMonitor, "GetIdletime"));
        return services.sessionQuestions();
    };
    // An answer that comes after the backend's short timeout is none, and is asked for again at
    // the next question: asked until all three came in time.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int before = questionsAsked();
        const bool answered = session.isScreenLocked() == false && session.isOnConsole() == true;
        return answered && questionsAsked() == before;
    }, 10000));
    const int asked = questionsAsked();
    for (int second = 0; second < 5; ++second) {
        EXPECT_EQ(session.isScreenLocked(), false);
        EXPECT_EQ(session.isOnConsole(), true);
    }
    EXPECT_EQ(questionsAsked(), asked);

    const auto sessionChanged = [&](const QVariantMap& changed, const QStringList& invalidated) {
        QDBusMessage signal = QDBusMessage::createSignal(sessionPath, "org.freedesktop.DBus.Properties",
                                                         "PropertiesChanged");
        signal << QString("org.freedesktop.login1.Session") << changed << invalidated;
        ASSERT_TRUE(owner.send(signal));
    };
    services.set({true, false, false, {}});
    sessionChanged({{"LockedHint", true}}, {});
    using Pair = std::pair<std::optional<bool>, std::optional<bool>>;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pair{session.isScreenLocked(), session.isOnConsole()} == Pair{true, false}; },
                                10000));

    // Without a lock hint the screen saver is asked, then heard.
    services.set({{}, false, false, {}});
    sessionChanged({}, {"LockedHint"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.isScreenLocked() == false; }, 5000));
    QDBusMessage activeChanged = QDBusMessage::createSignal("/org/freedesktop/ScreenSaver", screenSaver, "ActiveChanged");
    activeChanged << true;
    ASSERT_TRUE(owner.send(activeChanged));
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.isScreenLocked() == true; }, 5000)) << "as the signal said";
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
