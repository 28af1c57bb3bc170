/*
 * Swaps two paths with one renameat2 call, then syncs the folder or folders whose entries changed.
 */
#include "platform/native/FolderExchange.h"

#include "platform/AtomicWrite.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>

namespace platform::native {

bool exchangeFolders(const QString& a, const QString& b)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) != 0)
        return false;
    syncFolderOf(a);
    // Two paths in the same folder need only the one sync above.
    if (QFileInfo(a).absolutePath() != QFileInfo(b).absolutePath())
        syncFolderOf(b);
    return true;
}

} // namespace platform::native
