#pragma once

#include <QString>

namespace platform {

// Release archives: plain ustar, read and written here so that unpacking runs no outside code.
// Regular files (their owner's execute bit kept), folders and symbolic links whose target
// stays inside the archive; nothing else.
namespace update_archive {

// Unpacks into `folder`, which must not exist yet. An entry with an absolute path, a ".."
// segment, a link leaving the folder, a path through a link, or any other kind is refused.
// Empty on success, else what was wrong; a refused archive leaves `folder` partly written.
QString unpack(const QString& archivePath, const QString& folder);
// Packs `folder` under its own name, sorted by path, so that unpacking makes that one folder
// and spills nothing beside it. Empty on success.
QString pack(const QString& folder, const QString& archivePath);

} // namespace update_archive

} // namespace platform
