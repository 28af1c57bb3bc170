#include "platform/AppFolder.h"
#include "platform/CopyClaim.h"
#include "platform/Defaults.h"
#include "platform/HttpAnalyticsClient.h"
#include "platform/ProcessEnvironment.h"
#include "platform/QtScheduler.h"
#include "platform/SerialQueue.h"
#include "platform/SystemClock.h"
#include "platform/XdgBaseDirectory.h"
#include "platform/native/BusCopyClaim.h"
#include "platform/native/Desktop.h"
#include "platform/native/DialogUpdateWindows.h"
#include "platform/native/DisplayLoss.h"
#include "platform/native/FolderExchange.h"
#include "platform/native/HttpErrorReporter.h"
#include "platform/native/LockCopyClaim.h"
#include "platform/native/QuitSignals.h"
#include "platform/native/SessionManagerClient.h"
#include "platform/native/UpdateFramework.h"
#include "tallomar/AppDelegate.h"
#include "tallomar/app/MoveToApplications.h"
#include "tallomar/app/QuitSequence.h"
#include "tallomar/app/Trash.h"
#include "tallomar/core/Assets.h"
#include "tallomar/core/UpdaterKeys.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// The one running copy's name on the session bus.
const QString copyBusName = QStringLiteral("io.tallomar.Tallomar");
// A start waits this long for a copy that is leaving to end (a moved or updated copy, for the
// copy that started it), which takes its quit's bound and its writers' grace, a few seconds at most.
constexpr double takeOverSeconds = 10;

// The lock is the one claim, whichever bus a start has, or none; the bus name is where the
// desktop and later starts reach the holder.
std::unique_ptr<platform::CopyClaim> makeCopyClaim()
{
    std::unique_ptr<platform::native::BusCopyClaim> onBus;
    if (QDBusConnection bus = QDBusConnection::sessionBus(); bus.isConnected())
        onBus = std::make_unique<platform::native::BusCopyClaim>(bus, copyBusName);
    return std::make_unique<platform::native::LockCopyClaim>(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), "tallomar", std::move(onBus));
}

// For the saves still under way at an end that had no quit's wait: the loop ended otherwise,
// or the display went.
constexpr std::chrono::milliseconds exitGraceForWriters{500};

} // namespace

int main(int argc, char** argv)
{
    // A logout, kill, a service manager or another copy asks by signal, whenever the process is:
    // until the copy claim is made there is nothing to shut down, and a signal ends it with 0.
    // What the signals are handed to later outlives them.
    QPointer<tallomar::AppDelegate> running;
    bool quitBeforeLaunch = false;
    platform::native::QuitSignals quitSignals;

    // Ours is the process's one client of the session manager: Qt's own, made with the
    // application object, would let the session end at once and ask to be started again
    // beside the login item. What the program starts still belongs to the session.
    const QByteArray sessionManager = qgetenv("SESSION_MANAGER");
    qunsetenv("SESSION_MANAGER");
    QApplication app(argc, argv);
    if (!sessionManager.isEmpty())
        qputenv("SESSION_MANAGER", sessionManager);
    Q_ASSERT(QThread::currentThread() == app.thread());
    QApplication::setApplicationName("tallomar");
    QApplication::setApplicationVersion(TALLOMAR_VERSION);
    // An accessory: no main window, so closing the last panel must not end the process.
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy runs for the user. A start that finds another hands over to it and ends here,
    // before it reads or writes anything of the application's.
    const std::unique_ptr<platform::CopyClaim> copyClaim = makeCopyClaim();
    const bool replacing = QCoreApplication::arguments().contains(platform::CopyClaim::takeOverArgument);
    switch (replacing ? copyClaim->takeOver(takeOverSeconds) : copyClaim->claim(takeOverSeconds)) {
    case platform::CopyClaim::Outcome::handedOver:
        return 0;
    case platform::CopyClaim::Outcome::unanswered:
        std::fputs("[inicio] otra copia sigue en marcha y no responde\n", stderr);
        return 1;
    case platform::CopyClaim::Outcome::unavailable:
        std::fputs("[inicio] no se pudo comprobar si ya hay otra copia en marcha\n", stderr);
        break;
    case platform::CopyClaim::Outcome::claimed:
        break;
    }

    // From here a quit that comes while the process is still being put together ends it before it
    // launches, and once it has launched runs the shut-down; only a second Control-C cuts the
    // quit's wait short.
    quitSignals.handOn([&](int signal) {
        if (running)
            running->quitOnSignal(signal);
        else
            quitBeforeLaunch = true;
    });

    platform::native::Desktop desktop("tallomar");
    platform::ProcessEnvironment environment;
    platform::SystemClock clock;
    platform::QtScheduler scheduler;
    platform::Defaults defaults(platform::Defaults::standardPath(environment));
    const QString dataHome = platform::xdgBaseDirectory(environment, "XDG_DATA_HOME", ".local/share");
    const QString cacheHome = platform::xdgBaseDirectory(environment, "XDG_CACHE_HOME", ".cache");
    QDir().mkpath(dataHome + "/tallomar");
    QDir().mkpath(cacheHome + "/tallomar");

    QNetworkAccessManager network;
    platform::HttpAnalyticsClient analytics(network, clock, scheduler, dataHome + "/tallomar/analytics.json");
    platform::native::HttpErrorReporter errors(network, clock, dataHome + "/tallomar/reports");

    // The program stands in bin/ of an application folder of ours, or anywhere (a build tree)
    // with no folder: then nothing is moved, updated or started at login. A file someone left in
    // the folder keeps it ours; whatever moves, replaces or trashes it proves it whole first.
    // The artwork is read from beside the program, else from the source tree.
    const QString program = QCoreApplication::applicationFilePath();
    const QString appFolder = platform::app_folder::named(program, tallomar::MoveToApplications::applicationName);
    const QString executable = "bin/" + QFileInfo(program).fileName();
    const QString besideProgram = tallomar::Assets::besideProgram(program);
    const QString resources = besideProgram.isEmpty() ? QStringLiteral(TALLOMAR_RESOURCES) : besideProgram;
    const QString icon = appFolder.isEmpty() ? QStringLiteral(TALLOMAR_ICON) : appFolder + "/" TALLOMAR_INSTALLED_ICON;
    QApplication::setWindowIcon(QIcon(icon));
    desktop.notifications.setApplicationIcon(icon);
    const tallomar::UpdaterKeys updaterKeys = tallomar::UpdaterKeys::builtIn();
    platform::native::DialogUpdateWindows updateWindows;
    platform::native::UpdateFramework updates({TALLOMAR_VERSION, updaterKeys.feed, updaterKeys.publicKey,
                                               cacheHome + "/tallomar/updates", appFolder, executable,
                                               tallomar::MoveToApplications::applicationName},
                                              defaults, clock, scheduler, updateWindows);
    // Runs once the delegate below is gone with its writers, so that no two copies write at once;
    // where a writer is stuck, right before the process ends without it.
    auto startInstalledUpdate = qScopeGuard([&updates] { updates.startInstalled(); });

    tallomar::AppDelegate delegate({desktop.services(),
                                    clock,
                                    scheduler,
                                    defaults,
                                    environment,
                                    analytics,
                                    errors,
                                    updates,
                                    tallomar::TelemetryKeys::builtIn(),
                                    {appFolder, executable, environment.value("HOME").value_or(QDir::homePath()), dataHome,
                                     platform::native::exchangeFolders},
                                    TALLOMAR_VERSION,
                                    resources,
                                    cacheHome + "/tallomar",
                                    [] { QCoreApplication::exit(0); }});
    updates.quit = [&delegate] { delegate.quit(); };
    updates.moveToTrash = [trash = tallomar::Trash(dataHome), &clock](const QString& path, const QString& originalPath) {
        return trash.moveToTrash(path, clock.now(), originalPath);
    };
    copyClaim->onHandOver = [weakDelegate = QPointer<tallomar::AppDelegate>(&delegate)] {
        if (weakDelegate)
            weakDelegate->reopen();
    };
    running = &delegate;
    // A copy that is quitting, or has a quit signal waiting, refuses: the start runs once it ends.
    copyClaim->isLeaving = [weakDelegate = QPointer<tallomar::AppDelegate>(&delegate), &quitSignals] {
        quitSignals.deliverPending();
        return !weakDelegate || weakDelegate->isQuitting();
    };
    // Only a loop run while the desktop was being set up could have handed one on already.
    if (quitBeforeLaunch)
        return 0;
    // A logout through the session manager shuts down as a quit does, and the manager waits for
    // the quit's wait before it ends the display; the process ends when the manager says so, for
    // another client may still cancel the logout, and then the program goes on.
    platform::native::SessionManagerClient sessionManagerClient(sessionManager);
    sessionManagerClient.onSessionWillEnd = [&delegate](std::function<void()> saved) {
        delegate.sessionWillEnd(std::move(saved));
    };
    sessionManagerClient.onDie = [&delegate] { delegate.sessionDies(); };
    sessionManagerClient.onShutdownCancelled = [&delegate] { delegate.sessionGoesOn(); };
    // A display that goes without a word ends the process from inside the loop: what is local is
    // kept first, and nothing that needs the display runs. Nor does a new copy start without one.
    const platform::native::DisplayLoss displayLoss([&delegate] {
        std::fputs("[salida] se perdió la pantalla: se guarda lo local y se cierra\n", stderr);
        delegate.keepLocalState();
        platform::SerialQueue::waitForAll(exitGraceForWriters);
    });
    // Should the loop end some other way, the shut-down still runs, though its requests are lost.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] {
        if (!delegate.isQuitting())
            delegate.applicationWillTerminate();
    });
    QMetaObject::invokeMethod(
        &delegate,
        [&] {
            // A signal that came while the objects were made is a quit before launching.
            quitSignals.deliverPending();
            delegate.applicationDidFinishLaunching();
        },
        Qt::QueuedConnection);
    const int status = QApplication::exec();
    // The quit has given the writers its wait; a loop ended otherwise gives them a moment here
    // (the shut-down's saves are a few milliseconds' work). Should one be stuck, the process ends
    // without its destructors, and the update the user asked for starts all the same.
    using namespace std::chrono_literals;
    tallomar::QuitSequence::endIfWritersStuck(status, delegate.isQuitting() ? 0ms : exitGraceForWriters, [&] {
        startInstalledUpdate.dismiss();
        updates.startInstalled();
    });
    return status;
}
