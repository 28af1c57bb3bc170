#include "platform/native/FolderExchange.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>

namespace platform::native {

bool exchangeFolders(const QString& a, const QString& b)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

} // namespace platform::native
