#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {

// Replaces `path` with `bytes` as one whole file, creating its folder when missing: a reader
// sees the old file or the new one, never a part. Every byte is written and synced to the disk
// before the new file takes the old one's place; when any step fails, the old file stays as it
// was and the answer is the reason.
std::optional<QString> replaceFileWhole(const QString& path, QByteArrayView bytes);

// replaceFileWhole(), its failure told on standard error through reportSave(). False when
// anything failed.
bool writeAtomically(const QString& path, QByteArrayView bytes);

} // namespace platform
