/*
 * Loops over write() until the whole buffer is taken, and turns disk-full error numbers into a
 * user message.
 */
#include "platform/WriteWhole.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

int writeWhole(int descriptor, const char* bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO; // no byte taken and no reason: never loop on it
        // After a short write the rest follows: 60 of 100 bytes taken leaves 40, from offset 60.
        bytes += written;
        size -= written;
    }
    return 0;
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

QString diskFullText(const QString& folder)
{
    return "el disco está lleno («" + folder + "»)";
}

} // namespace platform
