// Stands in for the application in the relaunch test. It takes the copy claim in its runtime
// folder as the application does, and ends unless it holds it. Started from outside the user's
// applications folder it accepts the move; started inside it, it notes its pid and folder in
// $HOME/probe-notes, then ends, or with "--stay" runs until it is asked to quit.
#include "platform/CopyClaim.h"
#include "platform/ProcessEnvironment.h"
#include "platform/SystemClock.h"
#include "platform/XdgBaseDirectory.h"
#include "platform/native/FolderExchange.h"
#include "platform/native/LockCopyClaim.h"
#include "platform/sim/FakeAlertPresenter.h"
#include "tallomar/app/MoveOffer.h"
#include "tallomar/app/MoveToApplications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString appFolder = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    const QString home = QDir::homePath();
    platform::native::LockCopyClaim claim(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), "tallomar");
    const bool replacing = QCoreApplication::arguments().contains(platform::CopyClaim::takeOverArgument);
    if ((replacing ? claim.takeOver(10) : claim.claim(10)) != platform::CopyClaim::Outcome::claimed)
        return 3;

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
    const platform::SystemClock clock;
    const platform::ProcessEnvironment environment;
    tallomar::MoveOffer offer({appFolder, "bin/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                               home, platform::xdgBaseDirectory(environment, "XDG_DATA_HOME", ".local/share"),
                               platform::native::exchangeFolders},
                              alerts, clock);
    offer.quit = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    if (offer.offerMoveToApplications())
        return QCoreApplication::exec();
    for (const platform::Alert& alert : alerts.shown)
        std::fprintf(stderr, "%s: %s\n", qPrintable(alert.title), qPrintable(alert.text));
    return 1;
}
