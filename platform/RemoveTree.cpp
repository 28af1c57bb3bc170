#include "platform/RemoveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool removeAt(int parent, const char* name);

// The names are read first: entries removed during a listing may be skipped by it.
bool emptyFolder(int folder)
{
    const int listing = ::dup(folder);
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
        emptied = removeAt(folder, name.c_str()) && emptied;
    return emptied;
}

bool removeAt(int parent, const char* name)
{
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(status.st_mode)) {
        const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            const bool emptied = emptyFolder(folder);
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

bool removeTree(const QString& path)
{
    const QFileInfo entry(QDir::cleanPath(path));
    const QByteArray name = QFile::encodeName(entry.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int parent = ::open(QFile::encodeName(entry.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT;
    const bool removed = removeAt(parent, name.constData());
    ::close(parent);
    return removed;
}

} // namespace platform
