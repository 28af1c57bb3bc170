/*
 * Takes an exclusive flock in the constructor, waiting as long as needed, and gives it up in the
 * destructor. A failure leaves the descriptor at -1 and the errno value for errorString().
 */
#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FileLock::FileLock(const QString& path) : path_(path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error_ = errno;
        return;
    }
    int result;
    // A signal can interrupt the wait; that is no failure, so the call is repeated.
    do
        result = ::flock(descriptor, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved before close(), which may overwrite errno.
        error_ = errno;
        ::close(descriptor);
        return;
    }
    descriptor_ = descriptor;
}

QString FileLock::errorString() const { return QString::fromLocal8Bit(std::strerror(error_)); }

FileLock::~FileLock()
{
    // Closing releases the lock.
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

} // namespace platform
