#include "platform/native/DesktopWorkspace.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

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

// The address without what may be secret in it (a hand-off code in the query, a user's name).
void reportNotOpened(const QUrl& url, const char* why)
{
    const QUrl shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    std::fprintf(stderr, "[navegador] no se pudo abrir %s: %s\n", shown.toEncoded().constData(), why);
}

} // namespace

DesktopWorkspace::DesktopWorkspace(std::optional<QStringList> programFolders)
    : programFolders_(std::move(programFolders))
{
}

QString DesktopWorkspace::findProgram(const QString& name) const
{
    return programFolders_ ? QStandardPaths::findExecutable(name, *programFolders_) : QStandardPaths::findExecutable(name);
}

bool DesktopWorkspace::openWebAddress(const QUrl& url)
{
    const QString handler = findProgram(QStringLiteral("xdg-open"));
    if (handler.isEmpty()) {
        reportNotOpened(url, "no hay xdg-open");
        return false;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(handler);
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    // The handler's own complaints would show the whole address; a browser it starts in the
    // foreground lives on in a session of its own, as a detached one would.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            reportNotOpened(url, "xdg-open falló");
        process->deleteLater();
    });
    process->start();
    if (process->waitForStarted())
        return true;
    reportNotOpened(url, "xdg-open no arrancó");
    delete process;
    return false;
}

bool DesktopWorkspace::openPanelSettings()
{
    for (const auto& program : settingsPrograms) {
        const QString path = findProgram(QString::fromLatin1(program.name));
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
