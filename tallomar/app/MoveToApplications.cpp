#include "tallomar/app/MoveToApplications.h"

#include "platform/AppFolder.h"
#include "platform/RemoveTree.h"
#include "platform/UpdateRelease.h"
#include "tallomar/app/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace tallomar {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& path) { return fs::path(path.toStdString()); }

QString describe(const char* what, const fs::path& path, const std::error_code& error)
{
    return QString("%1 «%2»: %3").arg(QString::fromUtf8(what), QString::fromStdString(path.string()),
                                      QString::fromLocal8Bit(error.message()));
}

// Copies in progress stand in a hidden folder of one known name: what a process killed midway
// leaves is found there.
QString copyingFolder(const QString& target)
{
    return QDir(target).filePath('.' + QString(MoveToApplications::applicationName) + ".moving");
}

// Links are copied as links, never followed, so nothing outside the folder is pulled in.
QString copyFolder(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::create_directory(to, from, error))
        return describe("No se pudo crear", to, error ? error : std::make_error_code(std::errc::file_exists));
    fs::recursive_directory_iterator walk(from, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::path source = walk->path();
        const fs::path target = to / source.lexically_relative(from);
        const fs::file_status status = walk->symlink_status(error);
        if (error)
            return describe("No se pudo leer", source, error);
        if (fs::is_symlink(status))
            fs::copy_symlink(source, target, error);
        else if (fs::is_directory(status))
            fs::create_directory(target, source, error);
        else if (fs::is_regular_file(status))
            fs::copy_file(source, target, error);
        else
            error = std::make_error_code(std::errc::not_supported);
        if (error)
            return describe("No se pudo copiar", source, error);
    }
    if (error)
        return describe("No se pudo leer", from, error);
    return {};
}

bool standsThere(const QString& path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

// Only a whole folder of ours may be replaced: a user's folder of that name is theirs. Nor is a
// newer copy of ours replaced by this older one.
QString whyNotReplaceable(const QString& destination, const QString& source)
{
    if (!standsThere(destination))
        return {};
    if (QFileInfo(destination).isSymLink()
        || !platform::app_folder::isWhole(destination, MoveToApplications::applicationName))
        return QString("Ya existe «%1» y no es una copia de tallomar; no se ha tocado.").arg(destination);
    const QString installed = platform::app_folder::version(destination, MoveToApplications::applicationName);
    const QString moving = platform::app_folder::version(source, MoveToApplications::applicationName);
    if (platform::UpdateRelease::isNewer(installed, moving))
        return QString("En «%1» ya está la versión %2 de tallomar, más nueva que esta (%3); no se ha tocado.")
            .arg(destination, installed, moving);
    return {};
}

} // namespace

bool MoveToApplications::shouldOffer(const QString& appFolder, const QString& home)
{
    const QString folder = QDir::cleanPath(appFolder);
    const QString parent = QFileInfo(folder).path();
    const QString ownHome = QDir::cleanPath(home);
    if (parent == targetFolder(home) || folder == ownHome || folder == ownHome + "/.local" || folder == "/")
        return false;
    for (const QString system : {"/usr", "/opt"})
        if (folder == system || folder.startsWith(system + '/'))
            return false;
    for (const QString& component : folder.split('/', Qt::SkipEmptyParts))
        if (component == "dist" || component == ".build" || component == "build")
            return false;
    return true;
}

QString MoveToApplications::targetFolder(const QString& home)
{
    return QDir::cleanPath(home + "/Applications");
}

MoveToApplications::Installed MoveToApplications::install(const QString& appFolder, const QString& targetFolder,
                                                          const Trash& trash, const QDateTime& now)
{
    const QString source = QDir::cleanPath(appFolder);
    const QString target = QDir::cleanPath(targetFolder);
    // The copy would walk into itself without end.
    if (target == source || target.startsWith(source.endsWith('/') ? source : source + '/'))
        return {{}, QString("No se puede copiar «%1» dentro de sí misma").arg(source)};

    std::error_code error;
    fs::create_directories(toPath(target), error);
    if (error)
        return {{}, describe("No se pudo crear", toPath(target), error)};

    const QString destination = QDir(target).filePath(QFileInfo(source).fileName());
    if (const QString refusal = whyNotReplaceable(destination, source); !refusal.isEmpty())
        return {{}, refusal};

    const QString copying = copyingFolder(target);
    if (QFileInfo(copying).isSymLink())
        QFile::remove(copying); // the link alone: what it points at is not ours
    fs::create_directories(toPath(copying), error);
    if (error)
        return {{}, describe("No se pudo crear", toPath(copying), error)};
    const fs::path temporary = toPath(QDir(copying).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QString failure = copyFolder(toPath(source), temporary);
    if (failure.isEmpty())
        failure = platform::app_folder::pointDesktopEntry(QString::fromStdString(temporary.string()), destination,
                                                          applicationName)
                      .value_or(QString());
    // Asked again: the copy took a while.
    const bool replacing = failure.isEmpty() && standsThere(destination);
    if (replacing)
        failure = whyNotReplaceable(destination, source);
    if (replacing && failure.isEmpty())
        failure = trash.moveToTrash(destination, now);
    if (failure.isEmpty()) {
        fs::rename(temporary, toPath(destination), error);
        if (error)
            failure = describe("No se pudo mover", temporary, error)
                      + (replacing ? QString(" (la copia anterior está en la papelera)") : QString());
    }
    std::error_code ignored;
    if (!failure.isEmpty())
        platform::removeTree(QString::fromStdString(temporary.string()));
    fs::remove(toPath(copying), ignored); // only when empty: another move may be copying
    if (!failure.isEmpty())
        return {{}, failure};
    return {destination, {}};
}

} // namespace tallomar
