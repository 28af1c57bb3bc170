#include "tallomar/app/MoveOffer.h"

#include "platform/Alert.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/CopyClaim.h"
#include "tallomar/app/MoveToApplications.h"
#include "tallomar/app/Trash.h"

#include <QDir>
#include <QProcess>

namespace tallomar {

MoveOffer::MoveOffer(Settings settings, platform::AlertPresenter& alerts, const platform::Clock& clock)
    : settings_(std::move(settings)), alerts_(alerts), clock_(clock)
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

void MoveOffer::showMoveFailure(const QString& error)
{
    alerts_.run({"No se pudo mover a Aplicaciones", error, platform::Alert::Style::warning, {{"Aceptar"}}});
}

} // namespace tallomar
