#pragma once

#include <QString>
#include <functional>

namespace platform {

// What an install, a move or an update leaves in the hidden folders beside application folders,
// cut short or finished, cleared at the next start. Only what proves to be ours is removed;
// anything else may be someone's and goes to the trash, never away for good.
namespace leftovers {

// Puts `path` in the desktop's trash, noted as deleted from `deletedFrom`; the reason when it
// could not, and it then stays where it is.
using MoveToTrash = std::function<QString(const QString& path, const QString& deletedFrom)>;
// Clears a copy of ours found in a holder; the reason when something of it stays.
using ClearCopy = std::function<QString(const QString& copy)>;

// Puts what `copy` holds that its manifest of `application` does not list into the trash, each
// noted as deleted from the same place in `stoodIn`. Stops at the first that does not go; the
// reason then.
QString trashForeignEntries(const QString& copy, const QString& stoodIn, const QString& application,
                            const MoveToTrash& trash);

// Clears `holder`, a hidden folder that only our roads write into, and removes it once empty. A
// link in its place, or in it, goes as the link it is; an empty folder in it goes; a folder whose
// manifest names `application` goes to `clearCopy`; anything else, in it or in its place, goes to
// the trash as it is. Empty when the holder is gone; else why something stays.
QString clearHolder(const QString& holder, const QString& application, const ClearCopy& clearCopy,
                    const MoveToTrash& trash);

// Clears the update's staging folder beside `appFolder`. A copy of ours there (an update unpacked,
// whole or cut short, or the copy an update replaced) is removed once what its manifest does not
// list is in the trash, noted as deleted from the application folder when the copy stood there.
// Empty when the staging folder is gone; else why something stays.
QString clearUpdateStaging(const QString& appFolder, const QString& application, const MoveToTrash& trash);

} // namespace leftovers

} // namespace platform
