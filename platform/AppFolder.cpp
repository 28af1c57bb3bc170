/*
 * Decides whether a program runs from an installed folder of its own, by comparing what is on disk
 * with the manifest kept in that folder. The folder is derived from the program's path, the
 * manifest is read and checked, and a walk of the tree sorts entries into listed files and foreign
 * ones. A folder is whole when nothing is foreign and nothing is missing. No state is kept: each
 * call reads the disk again, so an answer holds only for the moment it was given.
 */
#include "platform/AppFolder.h"

#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <nlohmann/json.hpp>
#include <optional>

namespace platform::app_folder {

namespace {

// 1 MiB; a larger manifest is treated as none, before any of it is read into memory.
constexpr qint64 maxManifestBytes = 1 << 20;

bool isPlainRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith('/') || path.endsWith('/'))
        return false;
    // Empty segments catch doubled slashes, and refusing ".." keeps a listed path inside the
    // folder: "share/../../x" is rejected, "share/x" passes.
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
    // With exceptions turned off, malformed text gives a discarded value, which the object check
    // then refuses.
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
    // The manifest's own name goes in first, so the walk does not report it as foreign even when
    // "files" leaves it out.
    Manifest read{QString::fromStdString(version->get<std::string>()), {manifestName}};
    for (const auto& entry : *files) {
        if (!entry.is_string())
            return std::nullopt;
        const QString path = QString::fromStdString(entry.get<std::string>());
        // One bad path rejects the whole manifest, not just that entry.
        if (!isPlainRelativePath(path))
            return std::nullopt;
        read.files.insert(path);
    }
    return read;
}

struct Contents {
    QStringList foreign;  // topmost only
    QSet<QString> files;  // the listed files found
};

// Links are listed, never followed, and count as something of anyone else's.
void walk(const QDir& root, const QString& relative, const Manifest& manifest, const QSet<QString>& folders,
          Contents& contents)
{
    // Hidden and system entries are asked for as well, so dot files and broken links are also
    // noticed.
    const QFileInfoList entries = QDir(root.filePath(relative))
                                      .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                     QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = relative.isEmpty() ? entry.fileName() : relative + '/' + entry.fileName();
        // Only folders leading to a listed file are entered. Any other folder is reported as one
        // foreign entry without looking inside, even when it is empty.
        if (!entry.isSymLink() && entry.isDir() && folders.contains(path))
            walk(root, path, manifest, folders, contents);
        else if (!entry.isSymLink() && entry.isFile() && manifest.files.contains(path))
            contents.files.insert(path);
        else
            contents.foreign << path;
    }
}

Contents survey(const QString& folder, const Manifest& manifest)
{
    QSet<QString> folders;
    // Collects every parent of each listed file: "share/icons/a.svg" adds "share" and
    // "share/icons".
    for (const QString& path : manifest.files)
        for (qsizetype slash = path.indexOf('/'); slash > 0; slash = path.indexOf('/', slash + 1))
            folders.insert(path.left(slash));
    Contents contents;
    walk(QDir(folder), {}, manifest, folders, contents);
    return contents;
}

} // namespace

QString aboveBin(const QString& programPath)
{
    // Works on the text of the path, without resolving links: "/opt/app/bin/app" gives "/opt/app".
    // A relative path, or a program outside a "bin" folder, gives an empty string.
    const QFileInfo program(programPath);
    if (!program.isAbsolute() || program.dir().dirName() != "bin")
        return {};
    return QDir::cleanPath(program.absolutePath() + "/..");
}

QString updateStagingFolder(const QString& folder)
{
    // Cleaning first drops a trailing slash, which would leave the file name empty. "/opt/app/"
    // gives "/opt/.app.update", a hidden sibling in the same parent folder.
    const QFileInfo app(QDir::cleanPath(folder));
    return app.absolutePath() + "/." + app.fileName() + ".update";
}

QString containing(const QString& programPath, const QString& application)
{
    const QString folder = aboveBin(programPath);
    return !folder.isEmpty() && isWhole(folder, application) ? folder : QString();
}

QString named(const QString& programPath, const QString& application)
{
    // Asks only for a valid manifest naming the application, so a folder with missing or foreign
    // files still counts, unlike in `containing`.
    const QString folder = aboveBin(programPath);
    return !folder.isEmpty() && readManifest(folder, application) ? folder : QString();
}

bool isWhole(const QString& folder, const QString& application)
{
    return whyNotWhole(folder, application).isEmpty();
}

QString whyNotWhole(const QString& folder, const QString& application)
{
    // A relative folder is refused outright, as its meaning would depend on the current directory.
    const auto manifest = QFileInfo(folder).isAbsolute() ? readManifest(folder, application) : std::nullopt;
    if (!manifest)
        return QString("«%1» no tiene un %2 de %3; vuelve a instalar %3").arg(folder, manifestName, application);
    const QDir root(folder);
    const Contents contents = survey(folder, *manifest);
    // Foreign entries are reported before missing files. A listed file replaced by a link is both,
    // and is named here as foreign.
    if (!contents.foreign.isEmpty())
        return QString("«%1» no es de %2; sácalo de «%3» (a la papelera, por ejemplo)")
            .arg(root.filePath(contents.foreign.first()), application, folder);
    QStringList missing(manifest->files.begin(), manifest->files.end());
    missing.removeIf([&](const QString& path) { return contents.files.contains(path); });
    if (!missing.isEmpty()) {
        // The set has no stable order; sorting makes repeated calls name the same missing file.
        missing.sort();
        return QString("falta «%1»; vuelve a instalar %2").arg(root.filePath(missing.first()), application);
    }
    return {};
}

QStringList foreignEntries(const QString& folder, const QString& application)
{
    const auto manifest = readManifest(folder, application);
    // Without a valid manifest nothing is listed, so every top-level entry comes back as foreign.
    return survey(folder, manifest.value_or(Manifest{})).foreign;
}

QString version(const QString& folder, const QString& application)
{
    const auto manifest = readManifest(folder, application);
    return manifest ? manifest->version : QString();
}

std::optional<QString> pointDesktopEntry(const QString& folder, const QString& location, const QString& application)
{
    // The entry edited is the one inside `folder`, while the paths written into it are under
    // `location`, so the two may differ.
    const QString entry = QDir(folder).filePath("share/applications/" + application + ".desktop");
    if (!QFileInfo::exists(entry))
        return std::nullopt;
    const QDir at(location);
    return desktop_entry::pointAt(entry, at.filePath("bin/" + application),
                                  at.filePath("share/icons/hicolor/scalable/apps/" + application + ".svg"));
}

} // namespace platform::app_folder
