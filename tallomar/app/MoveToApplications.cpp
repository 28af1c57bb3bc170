#include "tallomar/app/MoveToApplications.h"

#include "platform/AppFolder.h"
#include "platform/AtomicWrite.h"
#include "platform/Leftovers.h"
#include "platform/RemoveTree.h"
#include "platform/UpdateRelease.h"
#include "platform/WriteWhole.h"
#include "tallomar/app/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tallomar {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& path) { return fs::path(path.toStdString()); }

// Says what failed, for the user. Every write of a move goes into the target folder: a full disk
// is named as that folder's. The file of the moving copy that met it would read as the fault.
class FailureText {
public:
    explicit FailureText(QString targetFolder) : targetFolder_(std::move(targetFolder)) {}

    QString operator()(const char* what, const fs::path& path, int error) const
    {
        if (platform::isDiskFull(error))
            return QString("No se pudo copiar %1: %2")
                .arg(MoveToApplications::applicationName, platform::diskFullText(targetFolder_));
        return QString("%1 «%2»: %3")
            .arg(QString::fromUtf8(what), QString::fromStdString(path.string()),
                 QString::fromLocal8Bit(std::strerror(error)));
    }

private:
    QString targetFolder_;
};

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    // Closed now, for the error a close may report.
    int close() { return ::close(std::exchange(descriptor_, -1)); }

private:
    int descriptor_;
};

// Copies a file's bytes and permissions and syncs them, so that after a power cut the folder
// that took the name holds no file cut short. 0, else the errno value.
int copyFileSynced(const fs::path& from, const fs::path& to)
{
    const Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0)
        return errno;
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return errno;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t read = ::read(in.get(), buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return errno;
        if (read == 0)
            break;
        if (const int error = platform::writeWhole(out.get(), buffer.data(), read))
            return error;
    }
    if (::fchmod(out.get(), status.st_mode & 07777) != 0 || ::fsync(out.get()) != 0 || out.close() != 0)
        return errno;
    return 0;
}

int syncFolder(const fs::path& folder)
{
    const Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (descriptor.get() < 0 || ::fsync(descriptor.get()) != 0)
        return errno;
    return 0;
}

// Copies the folder `from` as the new folder `to`. Links are copied as links, never followed, so
// nothing outside the folder is pulled in. Every file is synced, and every folder once its names
// are made. The manifest goes first: a copy cut short is then known as ours by what it holds.
QString copyFolder(const fs::path& from, const fs::path& to, const FailureText& describe)
{
    std::error_code error;
    if (!fs::create_directory(to, from, error))
        return describe("No se pudo crear", to, error ? error.value() : EEXIST);
    std::vector<std::pair<fs::path, fs::path>> folders{{from, to}};
    const fs::path manifest = from / platform::app_folder::manifestName;
    if (fs::is_regular_file(fs::symlink_status(manifest, error)))
        if (const int failed = copyFileSynced(manifest, to / manifest.filename()))
            return describe("No se pudo copiar", manifest, failed);
    fs::recursive_directory_iterator walk(from, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::path source = walk->path();
        if (source == manifest)
            continue;
        const fs::path target = to / source.lexically_relative(from);
        const fs::file_status status = walk->symlink_status(error);
        if (error)
            return describe("No se pudo leer", source, error.value());
        int failed = 0;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(source, target, error);
            failed = error.value();
        } else if (fs::is_directory(status)) {
            fs::create_directory(target, source, error);
            failed = error.value();
            folders.emplace_back(source, target);
        } else if (fs::is_regular_file(status)) {
            failed = copyFileSynced(source, target);
        } else {
            failed = ENOTSUP;
        }
        if (failed)
            return describe("No se pudo copiar", source, failed);
    }
    if (error)
        return describe("No se pudo leer", from, error.value());
    for (const auto& [source, target] : folders)
        if (const int failed = syncFolder(target))
            return describe("No se pudo copiar", source, failed);
    return {};
}

bool standsThere(const QString& path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

// Copies in progress stand in a hidden folder of one known name: what a process killed midway
// leaves is found there.
QString copyingFolder(const QString& target)
{
    return QDir(target).filePath('.' + QString(MoveToApplications::applicationName) + ".moving");
}

// Only a whole folder of ours may be replaced: a user's folder of that name is theirs. Nor is a
// newer copy of ours replaced by this older one.
QString whyNotReplaceable(const QString& destination, const QString& source)
{
    if (!standsThere(destination))
        return {};
    const char* application = MoveToApplications::applicationName;
    if (QFileInfo(destination).isSymLink() || platform::app_folder::version(destination, application).isEmpty())
        return QString("Ya existe «%1» y no es una copia de tallomar; no se ha tocado.").arg(destination);
    // A copy of ours may hold a file of the user's: that file is named, as an update names it.
    if (const QString why = platform::app_folder::whyNotWhole(destination, application); !why.isEmpty())
        return QString("En «%1» hay una copia de tallomar que no se ha tocado: %2.").arg(destination, why);
    const QString installed = platform::app_folder::version(destination, application);
    const QString moving = platform::app_folder::version(source, application);
    if (platform::UpdateRelease::isNewer(installed, moving))
        return QString("En «%1» ya está la versión %2 de tallomar, más nueva que esta (%3); no se ha tocado.")
            .arg(destination, installed, moving);
    return {};
}

// Puts the finished copy at `destination` in one step, so that the name never stands empty:
// renamed there when nothing stands there, else swapped with the copy of ours there, which then
// goes from the copy's place to the trash. When the trash will not take it, the two are swapped
// back. Empty on success, else why not; `copy` then holds the copy.
QString putInPlace(const QString& copy, const QString& destination, const QString& source, const Trash& trash,
                   const QDateTime& now, const MoveToApplications::ExchangeFolders& exchange,
                   const FailureText& describe)
{
    if (!standsThere(destination)) {
        // A plain rename takes no name that holds a file, a link or a folder with anything in it.
        std::error_code error;
        fs::rename(toPath(copy), toPath(destination), error);
        if (error)
            return describe("No se pudo mover", toPath(copy), error.value());
        platform::syncFolderOf(destination);
        return {};
    }
    // Asked again: the copy took a while.
    if (const QString refusal = whyNotReplaceable(destination, source); !refusal.isEmpty())
        return refusal;
    if (!exchange(copy, destination))
        return describe("No se pudo mover", toPath(copy), errno);
    const QString untrashed = trash.moveToTrash(copy, now, destination);
    // Should the swap back fail, the move stands, and the replaced copy waits for removeCutMoves.
    if (untrashed.isEmpty() || !exchange(copy, destination))
        return {};
    return QString("No se pudo llevar «%1» a la papelera: %2").arg(destination, untrashed);
}

platform::leftovers::MoveToTrash trashing(const Trash& trash, const QDateTime& now)
{
    return [&trash, now](const QString& path, const QString& deletedFrom) {
        return trash.moveToTrash(path, now, deletedFrom);
    };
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
                                                          const Trash& trash, const QDateTime& now,
                                                          const ExchangeFolders& exchange)
{
    const QString source = QDir::cleanPath(appFolder);
    const QString target = QDir::cleanPath(targetFolder);
    // The copy would walk into itself without end.
    if (target == source || target.startsWith(source.endsWith('/') ? source : source + '/'))
        return {{}, QString("No se puede copiar «%1» dentro de sí misma").arg(source)};

    const FailureText describe(target);
    std::error_code error;
    fs::create_directories(toPath(target), error);
    if (error)
        return {{}, describe("No se pudo crear", toPath(target), error.value())};

    const QString destination = QDir(target).filePath(QFileInfo(source).fileName());
    if (const QString refusal = whyNotReplaceable(destination, source); !refusal.isEmpty())
        return {{}, refusal};

    const QString copying = copyingFolder(target);
    if (QFileInfo(copying).isSymLink())
        QFile::remove(copying); // the link alone: what it points at is not ours
    fs::create_directories(toPath(copying), error);
    if (error)
        return {{}, describe("No se pudo crear", toPath(copying), error.value())};
    const QString temporary = QDir(copying).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QString failure = copyFolder(toPath(source), toPath(temporary), describe);
    if (failure.isEmpty())
        failure = platform::app_folder::pointDesktopEntry(temporary, destination, applicationName).value_or(QString());
    if (failure.isEmpty())
        failure = putInPlace(temporary, destination, source, trash, now, exchange, describe);
    if (!failure.isEmpty())
        platform::removeTree(temporary);
    fs::remove(toPath(copying), error); // only when empty
    if (!failure.isEmpty())
        return {{}, failure};
    return {destination, {}};
}

void MoveToApplications::removeCutMoves(const QString& targetFolder, const Trash& trash, const QDateTime& now)
{
    const QString target = QDir::cleanPath(targetFolder);
    // A whole copy is the one a move replaced, or the one it had made: either goes to the trash as
    // the copy that stood in place. A copy it was making, cut short, goes.
    const auto clearCopy = [&](const QString& copy) {
        if (platform::app_folder::isWhole(copy, applicationName))
            return trash.moveToTrash(copy, now, QDir(target).filePath(applicationName));
        if (!platform::app_folder::foreignEntries(copy, applicationName).isEmpty())
            return trash.moveToTrash(copy, now);
        platform::removeTree(copy);
        return QString();
    };
    platform::leftovers::clearHolder(copyingFolder(target), applicationName, clearCopy, trashing(trash, now));
}

void MoveToApplications::removeUpdateLeftovers(const QString& appFolder, const Trash& trash, const QDateTime& now)
{
    platform::leftovers::clearUpdateStaging(appFolder, applicationName, trashing(trash, now));
}

} // namespace tallomar
