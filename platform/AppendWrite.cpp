#include "platform/AppendWrite.h"

#include "platform/AtomicWrite.h"
#include "platform/SaveReport.h"
#include "platform/UnreadableFile.h"
#include "platform/WriteWhole.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why `bytes` could not be appended whole to the open log, or nothing.
std::optional<QString> appendWhole(int descriptor, QByteArrayView bytes)
{
    const off_t before = ::lseek(descriptor, 0, SEEK_END);
    if (before < 0)
        return errorText(errno);
    const int error = writeWhole(descriptor, bytes.data(), bytes.size());
    if (error == 0 && ::fsync(descriptor) == 0)
        return std::nullopt;
    QString reason = errorText(error != 0 ? error : errno);
    // Whatever part did land would otherwise stay as a torn line.
    if (::ftruncate(descriptor, before) != 0)
        reason += QStringLiteral("; a part of it may remain");
    return reason;
}

bool endsMidLine(int descriptor, off_t size)
{
    char last = '\n';
    return size > 0 && ::pread(descriptor, &last, 1, size - 1) == 1 && last != '\n';
}

} // namespace

bool appendLine(const QString& path, QByteArrayView line, const QDateTime& now)
{
    // Opened without waiting, then looked at through the descriptor itself: a FIFO or a device
    // in the log's place would hold the writer up for good.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT)
            return writeAtomically(path, line);
        // A folder, or a socket, in the log's place.
        if (error != EISDIR && error != ENXIO)
            return reportSave(path, errorText(error));
    } else {
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
            QByteArray bytes = line.toByteArray();
            if (endsMidLine(descriptor, status.st_size))
                bytes.prepend('\n');
            const std::optional<QString> reason = appendWhole(descriptor, bytes);
            ::close(descriptor);
            return reportSave(path, reason);
        }
        ::close(descriptor);
    }
    return keepUnreadableFile(path, now) && writeAtomically(path, line);
}

} // namespace platform
