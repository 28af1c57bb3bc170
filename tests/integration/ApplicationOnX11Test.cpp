#include "DockWindow.h"
#include "FakeSessionManager.h"
#include "FakeStatusNotifierWatcher.h"
#include "LockerGrab.h"
#include "WindowManager.h"
#include "Xdotool.h"
#include "platform/CopyClaim.h"
#include "platform/native/X11WindowList.h"
#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"
#include "support/AppHome.h"
#include "support/PrivateXServer.h"
#include "tools/standin/AccountBackend.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"
#include "tools/standin/SessionBackend.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>
#include <vector>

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
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
        std::fputs(errors().toUtf8().constData(), stderr);
    }

    // What the application wrote to its error stream so far.
    QString errors()
    {
        errors_ += QString::fromUtf8(app.readAllStandardError());
        return errors_;
    }

    static bool click(QPoint at)
    {
        return QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}) == 0;
    }

    // The application's windows on screen, as the X server lists them.
    std::vector<platform::WindowList::Window> appWindows() const { return windowsOf(app); }
    std::vector<platform::WindowList::Window> windowsOf(const QProcess& process) const
    {
        std::vector<platform::WindowList::Window> found;
        for (const auto& window : windowList.windows().value_or(std::vector<platform::WindowList::Window>{}))
            if (window.ownerPid == process.processId() && window.isOnScreen && window.bounds)
                found.push_back(window);
        return found;
    }

    // y-up: the pill's top edge touches the top of the display, or nearly.
    std::optional<platform::Rect> pill(const QProcess& process) const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (const auto& window : windowsOf(process)) {
            const platform::Rect& frame = *window.bounds;
            if (frame.height <= 40 && std::abs(frame.x + frame.width / 2 - screen.width() / 2.0) <= 1 &&
                frame.maxY() >= screen.height() - 40)
                return frame;
        }
        return std::nullopt;
    }
    std::optional<platform::Rect> pill() const { return pill(app); }
    // The keys go to one of the application's windows: the dropdown takes them once the server
    // has shown it, a moment after it is listed.
    bool hasTheKeys() const
    {
        platform::native::XConnection x;
        xcb_connection_t* c = x.connect();
        const platform::native::XcbReply<xcb_get_input_focus_reply_t> focus(
            c ? xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr) : nullptr);
        const auto windows = appWindows();
        return focus && std::any_of(windows.begin(), windows.end(), [&](const platform::WindowList::Window& window) {
                   return window.number == focus->focus;
               });
    }
    // The dropdown, just below the pill.
    std::optional<platform::Rect> dropdown() const
    {
        const auto above = pill();
        if (above)
            for (const auto& window : appWindows())
                if (window.bounds->maxY() < above->minY() && window.bounds->maxY() > above->minY() - 20)
                    return window.bounds;
        return std::nullopt;
    }
    QPoint onPill() const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return QPoint(screen.width() / 2, int(screen.height() - pill()->maxY() + pill()->height / 2));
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

    // Started on a server of the test's own.
    void startOn(const PrivateXServer& server)
    {
        QProcessEnvironment environment = home.environment();
        environment.insert("DISPLAY", QString::fromLatin1(server.displayName()));
        environment.remove("XAUTHORITY");
        app.setProcessEnvironment(environment);
        app.start(TALLOMAR_APP_PROGRAM);
        ASSERT_TRUE(app.waitForStarted(waitMs));
    }

    // Started on a server of the test's own, under a window manager.
    void startManagedOn(PrivateXServer& server)
    {
        ASSERT_TRUE(server.isRunning());
        ASSERT_TRUE(server.start("openbox", {"--sm-disable"}));
        startOn(server);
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
    QString errors_;
};

// Another program's window on `display`, full-screen from its first showing.
class FullScreenWindow {
public:
    explicit FullScreenWindow(const char* display) : c_(xcb_connect(display, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 640, 480, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &screen->white_pixel);
        const xcb_atom_t fullScreen = platform::native::internAtom(c_, "_NET_WM_STATE_FULLSCREEN");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, platform::native::internAtom(c_, "_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 32, 1, &fullScreen);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~FullScreenWindow() { xcb_disconnect(c_); }
    FullScreenWindow(const FullScreenWindow&) = delete;
    FullScreenWindow& operator=(const FullScreenWindow&) = delete;

    xcb_window_t id() const { return window_; }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
};

} // namespace

TEST_F(ApplicationOnX11, StartsWithThePillCentredAtTheTopAndQuitsOnControlQ)
{
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(app.waitForStarted(waitMs));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));
    // Signed out, the dropdown opens by itself below the pill once the account store has looked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropdown().has_value(); }, waitMs));
    // Mapped is not yet painted: wait for the dropdown's first frame on screen.
    const QPoint insideDropdown(screen.width() / 2, int(screen.height() - pill()->minY()) + 40);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(insideDropdown) != Qt::black;
    }, waitMs));
    saveScreen("application-signed-out.png");

    // Ajustes, from the dropdown's action bar: the dropdown gives way to the settings window.
    const platform::Rect opened = *dropdown();
    ASSERT_TRUE(click(QPoint(int(opened.maxX()) - 28, screen.height() - int(opened.minY()) - 30)));
    const auto settingsWindow = [&]() -> std::optional<platform::WindowList::Window> {
        for (const auto& window : appWindows())
            if (window.name == "Ajustes")
                return window;
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsWindow() && !dropdown(); }, waitMs));
    // Before it nothing of ours but the pill, which stands clear of the settings' content.
    const auto inFront = [&] {
        std::vector<platform::WindowList::Window> found;
        for (const auto& window : windowList.windows().value_or(std::vector<platform::WindowList::Window>{})) {
            if (window.name == "Ajustes")
                break;
            if (window.ownerPid == app.processId() && window.isOnScreen && window.bounds)
                found.push_back(window);
        }
        return found;
    };
    EXPECT_LE(inFront().size(), 1u);
    const platform::Rect settingsFrame = *settingsWindow()->bounds;
    const QPoint insideSettings(int(settingsFrame.x + settingsFrame.width / 2),
                                screen.height() - int(settingsFrame.y + settingsFrame.height / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(insideSettings) != Qt::black;
    }, waitMs));
    saveScreen("application-settings.png");
    EXPECT_FALSE(errors().contains("requestActivate")) << "only windows that take the focus are activated";

    // The pill opens the dropdown again, and closes it.
    ASSERT_TRUE(click(onPill()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropdown().has_value(); }, waitMs));
    QTest::qWait(300);
    ASSERT_TRUE(click(onPill()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dropdown(); }, waitMs)) << "the pill takes clicks while the dropdown is open";
    // This click's event goes up just before the quit, and the stand-in keeps it waiting.
    server.script("events", {.hold = true});
    ASSERT_TRUE(click(onPill()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropdown().has_value(); }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("events") == 1; }, waitMs));

    // The dropdown has the keys; Control-Q there ends the application the normal way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasTheKeys(); }, waitMs));
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+q"}), 0);
    expectItWaitsForTheUploadThenExits();
}

// A server without RandR has no outputs to number: its X screen is the one display, and the
// pill shows at its top.
TEST_F(ApplicationOnX11, WithoutRandRThePillShowsAtTheTopOfTheScreen)
{
    PrivateXServer bare(QSize(1280, 800), {"-extension", "RANDR"});
    ASSERT_TRUE(bare.isRunning());
    startOn(bare);

    platform::native::X11WindowList bareWindows(bare.displayName());
    const auto pillShown = [&] {
        for (const auto& window : bareWindows.windows().value_or(std::vector<platform::WindowList::Window>{}))
            if (window.ownerPid == app.processId() && window.isOnScreen && window.bounds && window.bounds->height <= 40
                && std::abs(window.bounds->x + window.bounds->width / 2 - 640) <= 1 && window.bounds->maxY() == 800)
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(pillShown, waitMs));
    app.terminate();
    EXPECT_TRUE(exitsWithin(waitMs));
}

// Signed out, the dropdown opens by itself below the pill. A panel of the desktop's along the top
// that starts after the program, and another resolution, move the pill: the dropdown follows it.
TEST_F(ApplicationOnX11, TheOpenDropdownFollowsThePillWhenAPanelComesOrTheResolutionChanges)
{
    PrivateXServer own(QSize(1280, 800));
    startManagedOn(own);

    // The pill's top at `top`, centred on `centre`, and the dropdown right below it.
    platform::native::X11WindowList windows(own.displayName());
    const auto rightBelowThePill = [&](double top, double centre) {
        std::optional<platform::Rect> pill, dropdown;
        for (const auto& window : windows.windows().value_or(std::vector<platform::WindowList::Window>{}))
            if (window.ownerPid == app.processId() && window.isOnScreen && window.bounds)
                (window.bounds->height <= 40 ? pill : dropdown) = window.bounds;
        return pill && dropdown && pill->maxY() == top && pill->minX() + pill->width / 2 == centre
            && dropdown->maxY() == pill->minY() - 6;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rightBelowThePill(800, 640); }, waitMs));

    DockWindow panel(DockWindow::Edge::top, 28, own.displayName());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rightBelowThePill(800 - 28, 640); }, waitMs));

    ASSERT_TRUE(own.run("xrandr", {"--newmode", "1024x700", "0", "1024", "0", "0", "0", "700", "0", "0", "0"}));
    ASSERT_TRUE(own.run("xrandr", {"--addmode", "screen", "1024x700"}));
    ASSERT_TRUE(own.run("xrandr", {"--output", "screen", "--mode", "1024x700"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rightBelowThePill(700 - 28, 512); }, waitMs));
    app.terminate();
    EXPECT_TRUE(exitsWithin(waitMs));
}

// Over a focused full-screen window, which the window manager keeps in front of all others it
// manages, the pill stands in front of it: so do the dropdown and the context menu it opens, which
// close as they do elsewhere, on Escape and on a click outside.
TEST_F(ApplicationOnX11, WhatThePillOpensOverAFocusedFullScreenWindowStandsInFrontOfIt)
{
    PrivateXServer own(QSize(1280, 800));
    startManagedOn(own);
    platform::native::X11WindowList windows(own.displayName());
    const auto xdotoolThere = [&](const QStringList& arguments) { return own.run("xdotool", arguments); };
    // y down, as xdotool counts.
    const auto clickAt = [&](QPoint at, const char* button) {
        return xdotoolThere({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", button});
    };

    // Front to back: where the film is, and the program's windows on screen with their places.
    using Listed = std::pair<int, platform::WindowList::Window>;
    struct Seen {
        int film = -1;
        std::vector<Listed> ours;
        std::optional<Listed> pill;

        // One of ours but the pill, wholly on screen and in front of the film, that `is`.
        bool inFrontOfTheFilm(const std::function<bool(const platform::Rect&)>& is) const
        {
            return pill && film >= 0 && pill->first < film
                && std::any_of(ours.begin(), ours.end(), [&](const Listed& window) {
                       const platform::Rect& frame = *window.second.bounds;
                       return window.first < film && window.second.number != pill->second.number && is(frame)
                           && frame.minX() >= 0 && frame.maxX() <= 1280 && frame.minY() >= 0 && frame.maxY() <= 800;
                   });
        }
        bool isDropdown(const platform::Rect& frame) const
        {
            return pill && frame.maxY() == pill->second.bounds->minY() - 6;
        }
        bool dropdownShown() const
        {
            return std::any_of(ours.begin(), ours.end(),
                               [&](const Listed& window) { return isDropdown(*window.second.bounds); });
        }
    };
    std::optional<FullScreenWindow> film;
    const auto seen = [&] {
        Seen found;
        const auto all = windows.windows().value_or(std::vector<platform::WindowList::Window>{});
        for (int i = 0; i < int(all.size()); ++i) {
            if (film && all[i].number == film->id())
                found.film = i;
            else if (all[i].ownerPid == app.processId() && all[i].isOnScreen && all[i].bounds)
                found.ours.emplace_back(i, all[i]);
        }
        for (const Listed& window : found.ours)
            if (window.second.bounds->height <= 40 && window.second.bounds->maxY() == 800)
                found.pill = window;
        return found;
    };
    const auto onPill = [&] {
        const platform::Rect pill = *seen().pill->second.bounds;
        return QPoint(int(pill.x + pill.width / 2), int(800 - pill.maxY() + pill.height / 2));
    };

    // Signed out, the dropdown opens by itself. It takes the keys typed, yet leaves the keyboard
    // and the pointer free for a screen locker; Escape closes it all the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen().dropdownShown(); }, waitMs));
    EXPECT_TRUE(aLockerGetsKeyboardAndPointer(own.displayName().constData()));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        xdotoolThere({"key", "Escape"});
        return QTest::qWaitFor([&] { return !seen().dropdownShown(); }, 300);
    }, waitMs)) << "closed on Escape";
    film.emplace(own.displayName().constData());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        xdotoolThere({"windowactivate", QString::number(film->id())});
        return QTest::qWaitFor([&] { return seen().film >= 0 && !seen().dropdownShown(); }, 300);
    }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const Seen found = seen();
        return found.pill && found.film >= 0 && found.pill->first < found.film;
    }, waitMs)) << "the pill in front of the film";

    // A click on the pill opens the dropdown in front of the film; Escape and a click outside close it.
    const auto isDropdown = [&](const platform::Rect& frame) { return seen().isDropdown(frame) && frame.height > 100; };
    const auto openByClick = [&] {
        return QTest::qWaitFor([&] {
            clickAt(onPill(), "1");
            return QTest::qWaitFor([&] { return seen().inFrontOfTheFilm(isDropdown); }, 1000);
        }, waitMs);
    };
    ASSERT_TRUE(openByClick()) << "the dropdown in front of the film";
    EXPECT_TRUE(aLockerGetsKeyboardAndPointer(own.displayName().constData()));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        xdotoolThere({"key", "Escape"});
        return QTest::qWaitFor([&] { return !seen().dropdownShown(); }, 300);
    }, waitMs)) << "closed on Escape";
    ASSERT_TRUE(openByClick());
    ASSERT_TRUE(clickAt(QPoint(100, 600), "1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen().dropdownShown(); }, waitMs)) << "closed by a click outside";

    // The context menu opens at the pointer, on the pill.
    const auto isMenu = [&](const platform::Rect& frame) { return !seen().isDropdown(frame) && frame.height > 40; };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        clickAt(onPill(), "3");
        return QTest::qWaitFor([&] { return seen().inFrontOfTheFilm(isMenu); }, 1000);
    }, waitMs)) << "the context menu in front of the film";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        xdotoolThere({"key", "Escape"});
        return QTest::qWaitFor([&] { return !seen().inFrontOfTheFilm(isMenu); }, 300);
    }, waitMs));

    app.terminate();
    EXPECT_TRUE(exitsWithin(waitMs));
}

TEST_F(ApplicationOnX11, ItsTrayItemAndWindowsCarryItsNameIconAndMenu)
{
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(app.waitForStarted(waitMs));

    // Its windows carry its icon, for the taskbar and the window manager.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));
    for (const auto& window : appWindows()) {
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(window.number), "_NET_WM_ICON"});
        ASSERT_TRUE(xprop.waitForFinished(waitMs));
        EXPECT_TRUE(xprop.readAllStandardOutput().startsWith("_NET_WM_ICON(CARDINAL) = ")) << window.name.toStdString();
    }

    // While another window covers the pill, the tray item stands in for it, named, with the context
    // menu. (It stands in at the launch too, but only until the pill is placed.)
    QStringList registered;
    QObject receiver;
    QObject::connect(&tray.watcher, &FakeStatusNotifierWatcher::itemRegistered, &receiver,
                     [&](const QString& service) { registered.append(service); }, Qt::QueuedConnection);
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    const platform::Rect covered = *pill();
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setGeometry(int(covered.x) - 20, 0, int(covered.width) + 40, screenHeight - int(covered.minY()) + 20);
    cover.show();
    const auto standsIn = [&] {
        return !registered.isEmpty() && tray.host.interface()->isServiceRegistered(registered.last()).value();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        xdotool({"windowraise", QString::number(cover.winId())});
        return QTest::qWaitFor(standsIn, 1000);
    }, waitMs));
    EXPECT_EQ(tray.itemProperty(registered.last(), "Title"), QVariant("tallomar"));
    const auto menu = tray.menuLayout(registered.last());
    ASSERT_TRUE(menu);
    QStringList labels;
    for (const auto& row : menu->children)
        labels << row.properties.value("label").toString();
    EXPECT_TRUE(labels.contains("Ajustes…") && labels.contains("Apagar tallomar")) << labels.join('|').toStdString();
}

TEST_F(ApplicationOnX11, QuitsOnSignalsAsOnControlQ)
{
    // The last: a logout, as the session manager sends it, both signals at once.
    const std::vector<int> asked[] = {{SIGTERM}, {SIGINT}, {SIGHUP}, {SIGTERM, SIGHUP}};
    for (const std::vector<int>& signals : asked) {
        SCOPED_TRACE(signals.size() == 1 ? signals[0] : 0);
        startWithAnUploadOnItsWay();
        for (const int signal : signals)
            ASSERT_EQ(::kill(pid_t(app.processId()), signal), 0);
        expectItWaitsForTheUploadThenExits();
        server.clearScripts();
    }
}

// A FIFO in place of a stored file, as a stalled network home folder would hold up a read or a
// write: the program starts all the same, and a quit keeps its bound.
TEST_F(ApplicationOnX11, AStoredFileThatNeverAnswersHoldsUpNeitherTheLaunchNorTheQuit)
{
    for (const char* name : {"earnings.json", "events.jsonl"}) {
        SCOPED_TRACE(name);
        const QString path = home.supportFile(name);
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        app.start(TALLOMAR_APP_PROGRAM);
        ASSERT_TRUE(app.waitForStarted(waitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !appWindows().empty(); }, waitMs));
        app.terminate();
        ASSERT_TRUE(exitsWithin(waitMs));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        QFile::remove(path);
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

// A logout through the session manager: the manager's save before the shut-down runs the
// quit's shut-down, and the manager hears that the save is done only once the quit's wait is
// over, so that what the quit sends reaches the server before the manager ends the display; the
// process ends at the manager's "die". A checkpoint is answered at once and changes nothing.
// Told to die without a save, it quits the same way, and the manager sees its connection close
// when the process ends.
TEST_F(ApplicationOnX11, ALogoutThroughTheSessionManagerWaitsForTheQuitBeforeTheDisplayGoes)
{
    for (const bool savesFirst : {true, false}) {
        SCOPED_TRACE(savesFirst ? "save, then die" : "die");
        FakeSessionManager manager;
        ASSERT_TRUE(manager.isListening());
        QProcessEnvironment environment = home.environment();
        environment.insert("SESSION_MANAGER", QString::fromLatin1(manager.address()));
        app.setProcessEnvironment(environment);
        startWithAnUploadOnItsWay();
        // A client is asked for a save as it registers, with the session going on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.savesDone() == 1; }, waitMs));
        EXPECT_EQ(manager.registered(), 1) << "one client for the process";

        if (savesFirst)
            manager.saveYourself(true);
        else
            manager.die();
        EXPECT_FALSE(QTest::qWaitFor([&] { return manager.savesDone() == 2 || manager.connected() == 0; }, 500));
        EXPECT_EQ(app.state(), QProcess::Running);
        EXPECT_EQ(server.release("events"), 1);
        if (savesFirst) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return manager.savesDone() == 2; }, waitMs));
            manager.die();
        }
        ASSERT_TRUE(exitsWithin(waitMs));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return manager.connected() == 0; }, waitMs));
        server.clearScripts();
    }
}

// Another session client cancels the logout: the program has shut down for the end and
// answered, and goes on with its pill, whether the manager tells it the logout is cancelled or
// (as Xfce's does to the clients that had saved already) that the save is complete. The next
// logout ends it at the manager's "die".
TEST_F(ApplicationOnX11, ALogoutThatAnotherClientCancelsLeavesItRunning)
{
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "shutdown cancelled" : "save complete");
        FakeSessionManager manager;
        ASSERT_TRUE(manager.isListening());
        QProcessEnvironment environment = home.environment();
        environment.insert("SESSION_MANAGER", QString::fromLatin1(manager.address()));
        app.setProcessEnvironment(environment);
        app.start(TALLOMAR_APP_PROGRAM);
        ASSERT_TRUE(app.waitForStarted(waitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value() && manager.savesDone() == 1; }, waitMs));

        manager.saveYourself(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.savesDone() == 2; }, waitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pill(); }, waitMs)) << "shut down for the end";
        if (cancelled)
            manager.cancelShutdown();
        else
            manager.saveComplete();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs)) << errors().toStdString();
        EXPECT_EQ(app.state(), QProcess::Running);

        manager.saveYourself(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.savesDone() == 3; }, waitMs));
        EXPECT_EQ(app.state(), QProcess::Running) << "until the manager says die";
        manager.die();
        ASSERT_TRUE(exitsWithin(waitMs));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }
}

// The display ends under the program without a word, after a save that failed (a folder in
// the defaults' lock's place): what is local is kept, with one line of its own after Qt's, and
// the process ends with status 1 without crashing; every stored file parses. An event that no
// upload carried reaches the server at the next start, once. The same whatever the user's
// logging rules, which still decide whether Qt's own line is printed.
struct ADisplayThatEndsUnderIt : ApplicationOnX11, ::testing::WithParamInterface<const char*> {};

TEST_P(ADisplayThatEndsUnderIt, KeepsWhatIsLocal)
{
    const char* loggingRules = GetParam();
    const QString lock = home.environment().value("XDG_CONFIG_HOME") + "/tallomar/defaults.json.lock";
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    std::optional<PrivateXServer> display(std::in_place);
    ASSERT_TRUE(display->isRunning());
    QProcessEnvironment environment = home.environment();
    environment.insert("DISPLAY", QString::fromLatin1(display->displayName()));
    environment.remove("XAUTHORITY");
    if (loggingRules)
        environment.insert("QT_LOGGING_RULES", loggingRules);
    else
        environment.remove("QT_LOGGING_RULES");
    app.setProcessEnvironment(environment);
    // The launch's upload held, the event of a click on the pill waits behind it.
    server.script("events", {.hold = true});
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(app.waitForStarted(waitMs));
    platform::native::X11WindowList windows(display->displayName());
    const auto pillThere = [&]() -> std::optional<QPoint> {
        for (const auto& window : windows.windows().value_or(std::vector<platform::WindowList::Window>{}))
            if (window.ownerPid == app.processId() && window.isOnScreen && window.bounds && window.bounds->height <= 40)
                return QPoint(int(window.bounds->x + window.bounds->width / 2), 10);
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pillThere().has_value() && server.heldCount("events") == 1; }, waitMs));
    const auto clicked = [&] {
        QFile log(home.supportFile("events.jsonl"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(R"("event":"bar_click")");
    };
    for (int tries = 0; tries < 3 && !clicked(); ++tries) {
        const QPoint at = *pillThere();
        ASSERT_TRUE(display->run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
        static_cast<void>(QTest::qWaitFor(clicked, 2000));
    }
    ASSERT_TRUE(clicked());
    EXPECT_TRUE(errors().contains("could not save")) << errors().toStdString();

    display.reset();
    ASSERT_TRUE(exitsWithin(waitMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << errors().toStdString();
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(errors().count("[salida] "), 1) << errors().toStdString();
    if (loggingRules)
        EXPECT_FALSE(errors().contains("The X11 connection broke")) << "switched off";
    else
        EXPECT_LT(errors().indexOf("The X11 connection broke"), errors().indexOf("[salida] "));
    EXPECT_FALSE(QFile::exists(home.supportFile("reports/crash.report")));
    ASSERT_TRUE(QFile::exists(home.supportFile("activity.json")));
    for (const char* name : {"activity.json", "earnings.json", "events.jsonl", "events-unsent.jsonl"}) {
        QFile file(home.supportFile(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            EXPECT_TRUE(nlohmann::json::accept(line.toStdString())) << name << ": " << line.toStdString();
        }
    }

    std::optional<nlohmann::json> click;
    QFile log(home.supportFile("events.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.contains(R"("event":"bar_click")"))
            click = nlohmann::json::parse(line.toStdString());
    ASSERT_TRUE(click);
    EXPECT_NE(click->value("timestamp", ""), "");
    server.clearScripts();
    app.setProcessEnvironment(home.environment());
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));
    const auto sent = [&] {
        return std::count_if(uploads.received().begin(), uploads.received().end(),
                             [&](const nlohmann::json& event) { return event == *click; });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent() == 1; }, waitMs));
    app.terminate();
    ASSERT_TRUE(exitsWithin(waitMs));
    EXPECT_EQ(sent(), 1);
}

INSTANTIATE_TEST_SUITE_P(LoggingRules, ADisplayThatEndsUnderIt,
                         ::testing::Values<const char*>(nullptr, "*.warning=false", "default.warning=false"));

// A quit signal ends a start with status 0 whenever it comes, also while the start still waits
// for its display or for the copy it replaces to end: a service or session manager sees a quit,
// not a kill. Before it is the user's one copy a start has nothing to shut down, and the running
// copy goes on.
TEST_F(ApplicationOnX11, AQuitSignalEndsAStartWithStatusZeroBeforeItHasItsDisplayOrItsClaim)
{
    // A display that takes the connection and never answers holds the start before it has its
    // application object.
    QTcpServer silentDisplay;
    int display = 90;
    while (display < 190 && !silentDisplay.listen(QHostAddress::LocalHost, quint16(6000 + display)))
        ++display;
    ASSERT_TRUE(silentDisplay.isListening());
    QProcessEnvironment environment = home.environment();
    environment.insert("DISPLAY", QStringLiteral("127.0.0.1:%1").arg(display));
    app.setProcessEnvironment(environment);
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silentDisplay.hasPendingConnections(); }, waitMs));
    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(exitsWithin(waitMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    // A copy started to take over waits for the running one, which does not end.
    app.setProcessEnvironment(home.environment());
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));
    QProcess next;
    next.setProcessEnvironment(home.environment());
    next.start(TALLOMAR_APP_PROGRAM, {platform::CopyClaim::takeOverArgument});
    const auto holdsTheLockOpen = [&] {
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(next.processId()));
        const QStringList names = descriptors.entryList(QDir::Files | QDir::System);
        return std::any_of(names.begin(), names.end(), [&](const QString& name) {
            return QFile::symLinkTarget(descriptors.filePath(name)).endsWith("/tallomar.lock");
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(holdsTheLockOpen, waitMs));
    ASSERT_EQ(::kill(pid_t(next.processId()), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.state() == QProcess::NotRunning; }, waitMs));
    EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(pill().has_value());
    app.terminate();
    ASSERT_TRUE(exitsWithin(waitMs));
    EXPECT_EQ(app.exitCode(), 0);
}

// Started again while it runs (the login item, then the menus), the program hands over to the
// running copy, whose dropdown opens, and ends before it makes a folder of its own.
TEST_F(ApplicationOnX11, ASecondStartHandsOverToTheRunningCopyAndEnds)
{
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(app.waitForStarted(waitMs));
    // Signed out, the dropdown opens by itself; closed, it is the hand-over that opens it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropdown().has_value(); }, waitMs));
    QTest::qWait(300);
    ASSERT_TRUE(click(onPill()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dropdown(); }, waitMs));

    QTemporaryDir elsewhere;
    QProcessEnvironment environment = home.environment();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(variable, elsewhere.filePath(variable));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, waitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    EXPECT_TRUE(QTest::qWaitFor([&] { return dropdown().has_value(); }, waitMs));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(ApplicationOnX11, OfStartsAtTheSameMomentExactlyOneRuns)
{
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int start = 0; start < 4; ++start) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(home.environment());
        starts.back()->start(TALLOMAR_APP_PROGRAM);
    }
    const auto running = [&] {
        return std::count_if(starts.begin(), starts.end(), [](const auto& start) { return start->state() != QProcess::NotRunning; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return running() == 1; }, waitMs));
    QTest::qWait(1000);
    EXPECT_EQ(running(), 1);
    for (const auto& start : starts) {
        if (start->state() != QProcess::NotRunning) {
            start->terminate();
            EXPECT_TRUE(QTest::qWaitFor([&] { return start->state() == QProcess::NotRunning; }, waitMs));
        }
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start->exitCode(), 0);
    }
}

// A copy started to replace the running one, as a move or an update starts it, waits for that
// one to end, then runs in its place.
TEST_F(ApplicationOnX11, ACopyStartedToTakeOverRunsOnceTheRunningOneHasEnded)
{
    app.start(TALLOMAR_APP_PROGRAM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));
    QProcess next;
    next.setProcessEnvironment(home.environment());
    next.start(TALLOMAR_APP_PROGRAM, {platform::CopyClaim::takeOverArgument});
    ASSERT_TRUE(next.waitForStarted(waitMs));
    QTest::qWait(1000);
    EXPECT_FALSE(pill(next).has_value()) << "waiting, not drawn over the running copy";

    app.terminate();
    ASSERT_TRUE(exitsWithin(waitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill(next).has_value(); }, waitMs));
    next.terminate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.state() == QProcess::NotRunning; }, waitMs));
    EXPECT_EQ(next.exitCode(), 0);
}

// Opened again while it quits (the quit waiting for its upload), the program waits for the
// copy that is leaving to end, then runs: the user who quit and opened it again has it on
// screen. The same without a session bus, where the lock's socket takes the hand-over.
TEST_F(ApplicationOnX11, AStartDuringAQuitRunsOnceTheLeavingCopyHasEnded)
{
    struct Row {
        const char* quit;
        bool onTheBus;
    };
    const Row rows[] = {{"SIGTERM", true}, {"Control-Q", true}, {"SIGTERM", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.quit) + (row.onTheBus ? " on the bus" : " without a bus"));
        QProcessEnvironment environment = home.environment();
        if (!row.onTheBus)
            environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        app.setProcessEnvironment(environment);
        startWithAnUploadOnItsWay();
        if (row.quit == std::string("SIGTERM")) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));
            app.terminate();
        } else {
            // Signed out, the dropdown opens by itself and has the keys.
            ASSERT_TRUE(QTest::qWaitFor([&] { return dropdown().has_value() && hasTheKeys(); }, waitMs));
            ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+q"}), 0);
        }
        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(TALLOMAR_APP_PROGRAM);
        ASSERT_TRUE(again.waitForStarted(waitMs));
        EXPECT_FALSE(QTest::qWaitFor([&] { return again.state() == QProcess::NotRunning; }, 300))
            << "handed over to the copy that is leaving";
        // The quit's own upload may be held beside the launch's.
        server.clearScripts();
        EXPECT_GE(server.release("events"), 1);
        ASSERT_TRUE(exitsWithin(waitMs));
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pill(again).has_value(); }, waitMs)) << again.readAllStandardError().toStdString();
        EXPECT_EQ(again.state(), QProcess::Running);
        again.terminate();
        EXPECT_TRUE(QTest::qWaitFor([&] { return again.state() == QProcess::NotRunning; }, waitMs));
    }
}

// One start with the session bus and one without (a terminal, a service, an ssh session): the
// second hands over to the first, whichever has the bus.
TEST_F(ApplicationOnX11, OneCopyRunsWhenOneStartHasTheBusAndTheOtherHasNot)
{
    QProcessEnvironment withoutBus = home.environment();
    withoutBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    for (const bool firstHasTheBus : {true, false}) {
        SCOPED_TRACE(firstHasTheBus ? "the running copy has the bus" : "the running copy has none");
        app.setProcessEnvironment(firstHasTheBus ? home.environment() : withoutBus);
        app.start(TALLOMAR_APP_PROGRAM);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pill().has_value(); }, waitMs));

        QProcess second;
        second.setProcessEnvironment(firstHasTheBus ? withoutBus : home.environment());
        second.start(TALLOMAR_APP_PROGRAM);
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, waitMs));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_EQ(app.state(), QProcess::Running);
        app.terminate();
        ASSERT_TRUE(exitsWithin(waitMs));
    }
}
