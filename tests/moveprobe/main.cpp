// Stands in for the application in the relaunch test. Started from outside the user's
// applications folder it accepts the move; started inside it, it notes its pid and folder in
// $HOME/probe-notes, then ends, or with "--stay" runs until it is asked to quit.
#include "platform/ProcessEnvironment.h"
#include "platform/SystemClock.h"
#include "platform/XdgBaseDirectory.h"
#include "platform/native/FolderExchange.h"
#include "platform/native/ProcRunningApps.h"
#include "platform/sim/FakeAlertPresenter.h"
#include "tallomar/app/MoveOffer.h"
#include "tallomar/app/MoveToApplications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString appFolder = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    const QString home = QDir::homePath();

    if (!tallomar::MoveToApplications::shouldOffer(appFolder, home)) {
        QFile notes(home + "/probe-notes");
        if (!notes.open(QIODevice::Append))
            return 2;
        notes.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + appFolder.toUtf8() + '\n');
        notes.close();
        return QCoreApplication::arguments().contains("--stay") ? QCoreApplication::exec() : 0;
    }

    platform::sim::FakeAlertPresenter alerts;
    alerts.answer = "Mover a Aplicaciones";
    const platform::native::ProcRunningApps runningApps;
    const platform::SystemClock clock;
    const platform::ProcessEnvironment environment;
    tallomar::MoveOffer offer({appFolder, "bin/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                               home, platform::xdgBaseDirectory(environment, "XDG_DATA_HOME", ".local/share"),
                               QCoreApplication::applicationPid(), platform::native::exchangeFolders},
                              alerts, runningApps, clock);
    offer.quit = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    if (offer.offerMoveToApplications())
        return QCoreApplication::exec();
    for (const platform::Alert& alert : alerts.shown)
        std::fprintf(stderr, "%s: %s\n", qPrintable(alert.title), qPrintable(alert.text));
    return 1;
}
