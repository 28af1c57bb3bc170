#include "platform/AppendWrite.h"

#include "platform/SaveReport.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool writeEvery(int descriptor, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

std::optional<QString> appendWhole(const QString& path, QByteArrayView bytes)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0)
        return lastError();
    std::optional<QString> reason;
    const off_t before = ::lseek(descriptor, 0, SEEK_END);
    if (before < 0)
        reason = lastError();
    else if (!writeEvery(descriptor, bytes) || ::fsync(descriptor) != 0) {
        reason = lastError();
        // Whatever part did land would otherwise stay as a torn line.
        if (::ftruncate(descriptor, before) != 0)
            *reason += QStringLiteral("; a part of it may remain");
    }
    ::close(descriptor);
    return reason;
}

bool appendDurably(const QString& path, QByteArrayView bytes)
{
    return reportSave(path, appendWhole(path, bytes));
}

} // namespace platform
