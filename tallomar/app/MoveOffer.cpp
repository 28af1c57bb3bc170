#include "tallomar/app/MoveOffer.h"

#include "platform/Alert.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/CopyClaim.h"
#include "platform/RunningApps.h"
#include "tallomar/app/MoveToApplications.h"
#include "tallomar/app/Trash.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <csignal>

namespace tallomar {

MoveOffer::MoveOffer(Settings settings, platform::AlertPresenter& alerts, const platform::RunningApps& runningApps,
                     const platform::Clock& clock)
    : settings_(std::move(settings)), alerts_(alerts), runningApps_(runningApps), clock_(clock)
{
    start = [](const QString& program) {
        QProcess process;
        process.setProgram(program);
        // This copy still runs when the new one starts.
        process.setArguments({platform::CopyClaim::takeOverArgument});
        if (process.startDetached())
            return QString();
        return QString("No se pudo abrir «%1»: %2").arg(program, process.errorString());
    };
    signalProcess = [](qint64 pid, bool force) {
        // 0 and below name whole process groups, never one copy.
        if (pid > 0)
            ::kill(pid_t(pid), force ? SIGKILL : SIGTERM);
    };
    runEventsFor = [](double seconds) {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    };
}

bool MoveOffer::offerMoveToApplications()
{
    const Trash trash(settings_.dataHome);
    // A move cut short is cleared by the next start of any installed copy.
    if (!settings_.appFolder.isEmpty())
        MoveToApplications::removeCutMoves(MoveToApplications::targetFolder(settings_.home), trash, clock_.now());
    // Only a folder that proves to be ours is moved and trashed, never what surrounds a program.
    if (!platform::app_folder::isWhole(settings_.appFolder, MoveToApplications::applicationName)
        || !MoveToApplications::shouldOffer(settings_.appFolder, settings_.home))
        return false;
    const platform::Alert offer{"¿Mover tallomar a Aplicaciones?",
                                "Así se abre siempre desde ahí y se mantiene al día.",
                                platform::Alert::Style::warning,
                                {{"Mover a Aplicaciones"}, {"Ahora no"}}};
    const std::optional<int> choice = alerts_.run(offer);
    if (isQuitting())
        return true;
    if (choice != 0)
        return false;

    quitOtherInstances();
    if (isQuitting())
        return true;
    const auto installed = MoveToApplications::install(settings_.appFolder,
                                                       MoveToApplications::targetFolder(settings_.home), trash,
                                                       clock_.now(), settings_.exchangeFolders);
    if (installed.path.isEmpty()) {
        showMoveFailure(installed.error);
        return isQuitting();
    }
    // The installed copy stays where it is even when it cannot be started.
    if (const QString error = start(QDir(installed.path).filePath(settings_.executable)); !error.isEmpty()) {
        showMoveFailure(error);
        return isQuitting();
    }
    // No copy looks beside this folder again. A folder that cannot be trashed stays behind; the
    // new copy runs all the same.
    MoveToApplications::removeUpdateLeftovers(settings_.appFolder, trash, clock_.now());
    trash.moveToTrash(settings_.appFolder, clock_.now());
    if (quit)
        quit();
    return true;
}

std::vector<qint64> MoveOffer::otherCopies() const
{
    const QString program = QFileInfo(settings_.executable).fileName();
    std::vector<qint64> pids;
    for (const auto& app : runningApps_.applications())
        if (app.name == program && app.pid != settings_.ownPid)
            pids.push_back(app.pid);
    return pids;
}

void MoveOffer::quitOtherInstances()
{
    const std::vector<qint64> asked = otherCopies();
    if (asked.empty())
        return;
    for (qint64 pid : asked)
        signalProcess(pid, false);

    // Only the copies asked are waited for or forced: a pid seen later may be someone else's.
    const auto stillRunning = [&] {
        std::vector<qint64> running;
        for (qint64 pid : otherCopies())
            if (std::find(asked.begin(), asked.end(), pid) != asked.end())
                running.push_back(pid);
        return running;
    };
    const double deadline = clock_.monotonicSeconds() + quitGraceSeconds;
    std::vector<qint64> running = stillRunning();
    while (!running.empty() && clock_.monotonicSeconds() < deadline) {
        runEventsFor(waitSliceSeconds);
        if (isQuitting())
            return;
        running = stillRunning();
    }
    for (qint64 pid : running)
        signalProcess(pid, true);
}

void MoveOffer::showMoveFailure(const QString& error)
{
    alerts_.run({"No se pudo mover a Aplicaciones", error, platform::Alert::Style::warning, {{"Aceptar"}}});
}

} // namespace tallomar
