#include "platform/native/DesktopWorkspace.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

namespace platform::native {
namespace {

struct SettingsProgram {
    const char* name;
    QStringList arguments;
};

// Panel pages first; the general settings programs only where no desktop offers one.
const SettingsProgram settingsPrograms[] = {
    {"xfce4-panel", {"--preferences"}},
    {"cinnamon-settings", {"panel"}},
    {"systemsettings", {}},
    {"gnome-control-center", {}},
};

} // namespace

DesktopWorkspace::DesktopWorkspace(std::optional<QStringList> programFolders)
    : programFolders_(std::move(programFolders))
{
}

bool DesktopWorkspace::openWebAddress(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openPanelSettings()
{
    for (const auto& program : settingsPrograms) {
        const QString name = QString::fromLatin1(program.name);
        const QString path = programFolders_ ? QStandardPaths::findExecutable(name, *programFolders_)
                                             : QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return QProcess::startDetached(path, program.arguments);
    }
    return false;
}

void DesktopWorkspace::activateApplication()
{
    // Panels stand above the others already and never take the focus.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        window->raise();
        window->requestActivate();
    }
}

} // namespace platform::native
