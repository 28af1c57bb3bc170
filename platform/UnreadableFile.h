#pragma once

#include <QString>

namespace platform {

// Moves a stored file that could not be read out of the way before it is replaced, so the
// user's data is never lost without a trace: it is renamed beside itself to
// "<name>.unreadable-<its modification time, UTC>" (a number added when that name is taken)
// and one line on standard error says where. False when the file is still in the way, which is
// told as a failed save of it (reportSave()).
bool keepUnreadableFile(const QString& path);

} // namespace platform
