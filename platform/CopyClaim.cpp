/*
 * Waits for a condition by running a local event loop in slices of at most 50 ms.
 */
#include "platform/CopyClaim.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace platform {

bool CopyClaim::waitUntil(const std::function<bool()>& done, double seconds)
{
    constexpr int sliceMs = 50;
    const QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!done()) {
        // Checked after `done`, so even zero seconds asks it once.
        if (deadline.hasExpired())
            return false;
        QEventLoop slice;
        QTimer::singleShot(std::min<qint64>(sliceMs, deadline.remainingTime()), &slice, &QEventLoop::quit);
        slice.exec();
    }
    return true;
}

} // namespace platform
