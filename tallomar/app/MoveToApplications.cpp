#include "tallomar/app/MoveToApplications.h"

#include "platform/AppFolder.h"

#include <QDir>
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

QString hiddenSibling(const QString& folder)
{
    return QDir(folder).filePath('.' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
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

// Keeps the older copy aside until the new one stands in its place, and puts it back if not.
QString replace(const fs::path& destination, const fs::path& replacement)
{
    const fs::path aside = toPath(hiddenSibling(QString::fromStdString(destination.parent_path().string())));
    std::error_code error;
    fs::rename(destination, aside, error);
    if (error)
        return describe("No se pudo reemplazar", destination, error);
    fs::rename(replacement, destination, error);
    if (error) {
        std::error_code ignored;
        fs::rename(aside, destination, ignored);
        return describe("No se pudo reemplazar", destination, error);
    }
    fs::remove_all(aside, error);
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

MoveToApplications::Installed MoveToApplications::install(const QString& appFolder, const QString& targetFolder)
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
    const fs::path temporary = toPath(hiddenSibling(target));
    QString failure = copyFolder(toPath(source), temporary);
    if (failure.isEmpty())
        failure = platform::app_folder::pointDesktopEntry(QString::fromStdString(temporary.string()), destination,
                                                          applicationName)
                      .value_or(QString());
    if (failure.isEmpty()) {
        if (fs::exists(fs::symlink_status(toPath(destination), error)))
            failure = replace(toPath(destination), temporary);
        else if (fs::rename(temporary, toPath(destination), error); error)
            failure = describe("No se pudo mover", temporary, error);
    }
    if (!failure.isEmpty()) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return {{}, failure};
    }
    return {destination, {}};
}

} // namespace tallomar
