#include "platform/AppFolder.h"

#include "platform/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <nlohmann/json.hpp>
#include <optional>

namespace platform::app_folder {

namespace {

constexpr qint64 maxManifestBytes = 1 << 20;

bool isPlainRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith('/') || path.endsWith('/'))
        return false;
    for (const QString& segment : path.split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
    return true;
}

struct Manifest {
    QString version;
    QSet<QString> files; // the manifest itself among them
};

// The manifest, when it names `application`; none otherwise.
std::optional<Manifest> readManifest(const QString& folder, const QString& application)
{
    QFile file(QDir(folder).filePath(manifestName));
    if (!QFileInfo(file.fileName()).isFile() || file.size() > maxManifestBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto manifest = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!manifest.is_object())
        return std::nullopt;
    const auto name = manifest.find("application");
    const auto version = manifest.find("version");
    const auto files = manifest.find("files");
    if (name == manifest.end() || !name->is_string() || QString::fromStdString(name->get<std::string>()) != application
        || version == manifest.end() || !version->is_string() || version->get<std::string>().empty()
        || files == manifest.end() || !files->is_array())
        return std::nullopt;
    Manifest read{QString::fromStdString(version->get<std::string>()), {manifestName}};
    for (const auto& entry : *files) {
        if (!entry.is_string())
            return std::nullopt;
        const QString path = QString::fromStdString(entry.get<std::string>());
        if (!isPlainRelativePath(path))
            return std::nullopt;
        read.files.insert(path);
    }
    return read;
}

} // namespace

QString aboveBin(const QString& programPath)
{
    const QFileInfo program(programPath);
    if (!program.isAbsolute() || program.dir().dirName() != "bin")
        return {};
    return QDir::cleanPath(program.absolutePath() + "/..");
}

QString containing(const QString& programPath, const QString& application)
{
    const QString folder = aboveBin(programPath);
    return !folder.isEmpty() && isWhole(folder, application) ? folder : QString();
}

QString named(const QString& programPath, const QString& application)
{
    const QString folder = aboveBin(programPath);
    return !folder.isEmpty() && readManifest(folder, application) ? folder : QString();
}

bool isWhole(const QString& folder, const QString& application)
{
    if (!QFileInfo(folder).isAbsolute())
        return false;
    const auto manifest = readManifest(folder, application);
    if (!manifest)
        return false;
    const QSet<QString>& listed = manifest->files;
    QSet<QString> folders;
    for (const QString& path : listed)
        for (qsizetype slash = path.indexOf('/'); slash > 0; slash = path.indexOf('/', slash + 1))
            folders.insert(path.left(slash));

    const QDir root(folder);
    // Links are listed, never followed, and count as something of anyone else's.
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    qsizetype filesFound = 0;
    while (walk.hasNext()) {
        const QString path = root.relativeFilePath(walk.next());
        const QFileInfo entry = walk.fileInfo();
        if (entry.isSymLink())
            return false;
        if (entry.isDir() ? !folders.contains(path) : !(entry.isFile() && listed.contains(path)))
            return false;
        filesFound += entry.isFile();
    }
    return filesFound == listed.size();
}

QString version(const QString& folder, const QString& application)
{
    const auto manifest = readManifest(folder, application);
    return manifest ? manifest->version : QString();
}

std::optional<QString> pointDesktopEntry(const QString& folder, const QString& location, const QString& application)
{
    const QString entry = QDir(folder).filePath("share/applications/" + application + ".desktop");
    if (!QFileInfo::exists(entry))
        return std::nullopt;
    const QDir at(location);
    return desktop_entry::pointAt(entry, at.filePath("bin/" + application),
                                  at.filePath("share/icons/hicolor/scalable/apps/" + application + ".svg"));
}

} // namespace platform::app_folder
