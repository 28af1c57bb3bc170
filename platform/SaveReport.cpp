/*
 * Remembers, for the whole process, the paths whose latest save failed.
 */
#include "platform/SaveReport.h"

#include <QMutex>
#include <QSet>

#include <cstdio>

namespace platform {

bool reportSave(const QString& path, const std::optional<QString>& error)
{
    static QMutex mutex;
    static QSet<QString> failing;
    // Held through the print as well, so two threads failing on one path give a single line.
    const QMutexLocker lock(&mutex);
    if (!error) {
        failing.remove(path);
        return true;
    }
    if (!failing.contains(path)) {
        failing.insert(path);
        std::fprintf(stderr, "tallomar: could not save %s (%s); the previous copy is kept\n", qPrintable(path),
                     qPrintable(*error));
    }
    return false;
}

} // namespace platform
