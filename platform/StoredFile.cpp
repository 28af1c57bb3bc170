#include "platform/StoredFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

StoredFile StoredFile::read(const QString& path)
{
    // Opened without waiting, then looked at through the descriptor itself: a FIFO or a device
    // in the file's place would hold the read up for good, and a name that changed between a
    // look and the opening would be another file.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return {State::notAFile, {}};
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {};
    }
    // At most one byte past the cap: enough to tell a larger file, which is not read further.
    QByteArray bytes = file.read(qMin(qint64(status.st_size), maxBytes) + 1);
    if (bytes.size() > maxBytes)
        return {State::tooLarge, {}};
    return {State::read, std::move(bytes)};
}

} // namespace platform
