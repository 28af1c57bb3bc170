#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace platform {

// Appends `line` to the log at `path` and syncs it to the disk, starting the log when there is
// none. A line left without its end by a crash is ended first, so that `line` stands on its
// own; when not every byte could be written and synced, the log is cut back to its length
// before, so that no part of `line` stays. Anything but a regular file in the log's place (a
// FIFO, a device, a folder) is never waited on: it is kept aside (keepUnreadableFile(),
// stamped `now`) and a new log begun. A failure is told on standard error through
// reportSave(); false when anything failed.
bool appendLine(const QString& path, QByteArrayView line, const QDateTime& now);

} // namespace platform
