#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// Moves a stored file that could not be read out of the way before it is replaced, so the
// user's data is never lost without a trace: it is renamed beside itself to
// "<name>.unreadable-<setAsideAt, UTC>" (a number added when that name is taken) and one line
// on standard error says where. A link is moved, never what it points to. False when the file
// is still in the way, which is told as a failed save of it (reportSave()).
bool keepUnreadableFile(const QString& path, const QDateTime& setAsideAt);

} // namespace platform
