#include "platform/RemoveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The mount `name` in `folder` (the folder itself when `name` is empty) stands on. A bind mount
// shares its device with the file system it shows, so the mount's own id is asked first; a kernel
// without it is asked for the device.
std::optional<std::uint64_t> mountAt(int folder, const char* name)
{
    struct statx status {};
    if (::statx(folder, name, (*name ? 0 : AT_EMPTY_PATH) | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    if (status.stx_mask & STATX_MNT_ID)
        return status.stx_mnt_id;
    return (std::uint64_t(status.stx_dev_major) << 32) | status.stx_dev_minor;
}

bool removeAt(int parent, const char* name, std::uint64_t mount);

// The names are read first: entries removed during a listing may be skipped by it.
bool emptyFolder(int folder, std::uint64_t mount)
{
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    bool emptied = true;
    for (const std::string& name : names)
        emptied = removeAt(folder, name.c_str(), mount) && emptied;
    return emptied;
}

bool removeAt(int parent, const char* name, std::uint64_t mount)
{
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(status.st_mode)) {
        const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            // Another file system mounted here is not the tree's: it stays, whole, and so does the
            // folder it is mounted on.
            const bool ownFileSystem = mountAt(folder, "") == mount;
            const bool emptied = ownFileSystem && emptyFolder(folder, mount);
            ::close(folder);
            return emptied && (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
        }
        // Anything but a link or file put there since the look is left alone.
        if (errno != ELOOP && errno != ENOTDIR)
            return errno == ENOENT;
    }
    return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
}

} // namespace

std::optional<std::uint64_t> mountOf(const QString& path)
{
    return mountAt(AT_FDCWD, QFile::encodeName(path).constData());
}

bool removeTree(const QString& path)
{
    const QFileInfo entry(QDir::cleanPath(path));
    const QByteArray name = QFile::encodeName(entry.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int parent = ::open(QFile::encodeName(entry.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT;
    const std::optional<std::uint64_t> mount = mountAt(parent, "");
    const bool removed = mount && removeAt(parent, name.constData(), *mount);
    ::close(parent);
    return removed;
}

} // namespace platform
