#include "platform/AtomicWrite.h"

#include "platform/SaveReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// QSaveFile writes through a link to what it points to, which is renamed over: a device or a
// FIFO there would become a regular file for every program.
bool linksToAnythingButAFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    struct stat target {};
    return ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(name.constData(), &target) == 0
        && !S_ISREG(target.st_mode);
}

} // namespace

std::optional<QString> replaceFileWhole(const QString& path, QByteArrayView bytes)
{
    if (linksToAnythingButAFile(path))
        return QStringLiteral("it is a link to something that is not a regular file");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Unbuffered: a buffered write reports a full disk only when the file is closed, and the
    // commit then still puts the empty file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const qint64 written = file.write(bytes.data(), bytes.size());
    if (written != bytes.size()) {
        const QString reason = file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("wrote %1 of %2 bytes").arg(qMax(written, qint64(0))).arg(bytes.size());
        file.cancelWriting();
        return reason;
    }
    if (::fsync(file.handle()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return syncFolderOf(path);
}

std::optional<QString> syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    std::optional<QString> reason;
    if (::fsync(descriptor) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(descriptor);
    return reason;
}

bool writeAtomically(const QString& path, QByteArrayView bytes)
{
    return reportSave(path, replaceFileWhole(path, bytes));
}

} // namespace platform
