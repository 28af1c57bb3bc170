#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// Removes `path` and, when it is a folder, everything in it, without ever following a link: a
// link at `path` or inside it is removed as the link it is, and what it points at is left as it
// was. Each folder is opened without following links and emptied through its descriptor, so a
// folder swapped for a link meanwhile is not entered either. It stays on the file system that
// holds `path`: a file system mounted at `path` or inside it is left alone, with the folders on
// the way to it. True when nothing stands at `path` afterwards.
bool removeTree(const QString& path);

// The mount that `path` stands on, a link at it not followed: two paths of one mount can be
// renamed into each other. None when it cannot be looked at.
std::optional<std::uint64_t> mountOf(const QString& path);

} // namespace platform
