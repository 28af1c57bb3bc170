#include "platform/UnreadableFile.h"

#include "platform/AtomicWrite.h"
#include "platform/SaveReport.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace platform {

bool keepUnreadableFile(const QString& path, const QDateTime& setAsideAt)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString stamp = setAsideAt.toUTC().toString("yyyyMMdd'T'HHmmss'Z'");
    const QString base = path + ".unreadable-" + stamp;
    QString kept = base;
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = base + "-" + QString::number(n);
    if (!QFile::rename(path, kept))
        return reportSave(path, QStringLiteral("it is unreadable and could not be kept aside"));
    // The rename must last, even when no save follows it; a folder that cannot be synced is
    // told by the save that does.
    syncFolderOf(path);
    std::fprintf(stderr, "tallomar: %s was unreadable; kept as %s\n", qPrintable(path), qPrintable(kept));
    return true;
}

} // namespace platform
