#include "FakeStatusNotifierWatcher.h"
#include "WindowManager.h"
#include "platform/native/X11WindowList.h"
#include "support/AppHome.h"
#include "tools/standin/AccountBackend.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

constexpr int waitMs = 15000;

// The application as a user starts it: its own program on the session's display and bus,
// against the stand-in server, in a home folder of its own.
struct ApplicationOnX11 : ::testing::Test {
    static void SetUpTestSuite() { windowManager = startWindowManager(); }
    static void TearDownTestSuite() { stopWindowManager(windowManager); }

    void SetUp() override
    {
        ASSERT_TRUE(trayStarted);
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(home.pointAt(server.baseUrl().toString()));
        app.setProcessEnvironment(home.environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    // The application's windows on screen, as the X server lists them.
    std::vector<platform::WindowList::Window> appWindows() const
    {
        std::vector<platform::WindowList::Window> found;
        for (const auto& window : windowList.windows().value_or(std::vector<platform::WindowList::Window>{}))
            if (window.ownerPid == app.processId() && window.isOnScreen && window.bounds)
                found.push_back(window);
        return found;
    }

    static void saveScreen(const QString& name)
    {
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath("renders");
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder.filePath("renders/" + name)));
    }

    // Started, with the events upload of its launch held by the stand-in: a request on its way
    // when it is told to quit.
    void startWithAnUploadOnItsWay()
    {
        server.script("events", {.hold = true});
        app.start(TALLOMAR_APP_PROGRAM);
        ASSERT_TRUE(app.waitForStarted(waitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("events") == 1; }, waitMs));
    }

    // The stand-in answers only while this loop runs, so the program is awaited through it.
    bool exitsWithin(int ms) { return QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, ms); }

    // Told to quit, the program waits for the held upload; once it is answered it exits 0.
    void expectItWaitsForTheUploadThenExits()
    {
        EXPECT_FALSE(exitsWithin(500));
        EXPECT_EQ(server.release("events"), 1);
        ASSERT_TRUE(exitsWithin(waitMs));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }

    static inline std::unique_ptr<QProcess> windowManager;
    HostedStatusNotifierWatcher tray;
    bool trayStarted = tray.start();
    testing_support::AppHome home;
    standin::Server server;
    standin::AccountBackend& accounts = server.add<standin::AccountBackend>();
    standin::SessionBackend& sessions = server.add<standin::SessionBackend>();
    standin::EventsBackend& uploads = server.add<standin::EventsBackend>();
    platform::native::X11WindowList windowList;
    QProcess app;
};

} // namespace

TEST_F(ApplicationOnX11, StartsWithThePillCentredAtTheTopAndQuitsOnControlQ)
{
    startWithAnUploadOnItsWay();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // y-up: the pill's top edge touches the top of the display, or nearly.
    const auto pill = [&]() -> std::optional<platform::Rect> {
        for (const auto& window : appWindows()) {
            const platform::Rect& frame = *window.bounds;
            if (frame.height <= 40 && std::abs(frame.x + frame.width / 2 - screen.width() / 2.0) <= 1 &&
                frame.maxY() >= screen.height() - 40)
                return frame;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));
    // Signed out, the dropdown opens by itself below the pill once the account store has looked.
    const auto dropdownBelowPill = [&] {
        for (const auto& window : appWindows())
            if (window.bounds->maxY() < pill()->minY() && window.bounds->maxY() > pill()->minY() - 20)
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(dropdownBelowPill, waitMs));
    // Mapped is not yet painted: wait for the dropdown's first frame on screen.
    const QPoint insideDropdown(screen.width() / 2, int(screen.height() - pill()->minY()) + 40);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(insideDropdown) != Qt::black;
    }, waitMs));
    saveScreen("application-signed-out.png");

    // The dropdown holds the keyboard; Control-Q there ends the application the normal way.
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+q"}), 0);
    expectItWaitsForTheUploadThenExits();
}

TEST_F(ApplicationOnX11, QuitsOnSignalsAsOnControlQ)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        startWithAnUploadOnItsWay();
        ASSERT_EQ(::kill(pid_t(app.processId()), signal), 0);
        expectItWaitsForTheUploadThenExits();
        server.clearScripts();
    }
}

TEST_F(ApplicationOnX11, AQuitWaitsOnlyBrieflyForAnAnswerThatNeverComes)
{
    startWithAnUploadOnItsWay();
    app.terminate();
    ASSERT_TRUE(exitsWithin(waitMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}
