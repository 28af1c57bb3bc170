#pragma once

#include <QString>

class QIODevice;

namespace platform {

// Release archives: plain ustar, read and written here so that unpacking runs no outside code.
// Regular files (their owner's execute bit kept), folders and symbolic links whose target
// stays inside the archive; nothing else.
namespace update_archive {

// Unpacks what `archive` holds from its current position into `folder`, which must not exist
// yet. An entry with an absolute path, a ".." segment, a link leaving the folder, a path through
// a link, or any other kind is refused. On success, every file and folder made is on the disk
// already. Empty on success, else what was wrong; a refused archive leaves `folder` partly
// written. When it was the folder that could not be written (a full disk, a read-only one), the
// system's error number goes to `writeError`, which is otherwise left 0: the archive is not at
// fault then.
QString unpack(QIODevice& archive, const QString& folder, int* writeError = nullptr);
// Packs `folder` under its own name, sorted by path but for the folder's manifest, which comes
// first, so that unpacking makes that one folder and spills nothing beside it, and a folder it
// leaves cut short names itself. The archive and its name are on the disk before it returns.
// Empty on success.
QString pack(const QString& folder, const QString& archivePath);

} // namespace update_archive

} // namespace platform
