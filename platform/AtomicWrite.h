#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {

// Replaces `path` with `bytes` as one whole file, creating its folder when missing: a reader
// sees the old file or the new one, never a part. Every byte is written and synced to the disk
// before the new file takes the old one's place, and the folder is synced after, so that the
// new name survives a power cut too. When any step before the rename fails, the old file stays
// as it was and the answer is the reason; when only the folder's sync fails, the new file is in
// place but not known to be on the disk, and the answer is that reason. A link is written
// through only to a regular file; one to anything else is refused and left as it is.
std::optional<QString> replaceFileWhole(const QString& path, QByteArrayView bytes);

// Syncs the folder that holds `path` to the disk, after a name in it was added or renamed: the
// file's own sync does not make its name last. Empty on success, else why not.
std::optional<QString> syncFolderOf(const QString& path);

// replaceFileWhole(), its failure told on standard error through reportSave(). False when
// anything failed.
bool writeAtomically(const QString& path, QByteArrayView bytes);

} // namespace platform
