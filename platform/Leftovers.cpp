/*
 * Empties the hidden folders an update leaves behind, deleting what is recognised as the
 * application's own and trashing the rest. clearUpdateStaging() hands clearHolder() a callback for
 * copies of the application; that callback first trashes entries foreign to the copy, then deletes
 * the copy. Results are reasons as text, with an empty string meaning success.
 */
#include "platform/Leftovers.h"

#include "platform/AppFolder.h"
#include "platform/RemoveTree.h"
#include "platform/UpdateRelease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::leftovers {

namespace {

QString notTrashed(const QString& original, const QString& why)
{
    return "no se pudo llevar «" + original + "» a la papelera: " + why;
}

QString trashAsItIs(const QString& path, const MoveToTrash& trash)
{
    const QString why = trash(path, path);
    return why.isEmpty() ? QString() : notTrashed(path, why);
}

QString removed(bool done, const QString& path)
{
    return done ? QString() : "no se pudo borrar «" + path + "»";
}

} // namespace

QString trashForeignEntries(const QString& copy, const QString& stoodIn, const QString& application,
                            const MoveToTrash& trash)
{
    // The caller deletes the copy only after an empty answer, so a failure here keeps the
    // remaining foreign entries from being deleted with it.
    for (const QString& entry : app_folder::foreignEntries(copy, application)) {
        const QString original = QDir(stoodIn).filePath(entry);
        if (const QString why = trash(QDir(copy).filePath(entry), original); !why.isEmpty())
            return notTrashed(original, why);
    }
    return {};
}

QString clearHolder(const QString& holder, const QString& application, const ClearCopy& clearCopy,
                    const MoveToTrash& trash)
{
    const QFileInfo folder(holder);
    // Tested before exists() and isDir(), which follow links: a dangling link would otherwise look
    // like nothing there and stay behind.
    if (folder.isSymLink())
        return removed(QFile::remove(holder), holder); // the link alone: what it points at is not ours
    if (!folder.exists())
        return {};
    if (!folder.isDir())
        return trashAsItIs(holder, trash);
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QString firstWhy;
    // One stubborn entry does not stop the rest; the loop goes on and the first reason is the one
    // reported.
    for (const QString& name : QDir(holder).entryList(all)) {
        const QString entry = QDir(holder).filePath(name);
        const QFileInfo info(entry);
        QString why;
        // Links come first here too, since isDir() would follow one to a folder elsewhere.
        if (info.isSymLink())
            why = removed(QFile::remove(entry), entry);
        else if (info.isDir() && QDir(entry).isEmpty(all))
            why = removed(QDir().rmdir(entry), entry);
        else if (info.isDir() && !app_folder::version(entry, application).isEmpty())
            why = clearCopy(entry);
        else
            why = trashAsItIs(entry, trash);
        if (firstWhy.isEmpty())
            firstWhy = why;
    }
    // rmdir() refuses a folder that is not empty, so an entry that stayed keeps the holder; its
    // own reason then takes precedence.
    if (!QDir().rmdir(holder) && firstWhy.isEmpty())
        firstWhy = removed(false, holder);
    return firstWhy;
}

QString clearUpdateStaging(const QString& appFolder, const QString& application, const MoveToTrash& trash)
{
    // Read once, as the yardstick for each copy found in the staging folder.
    const QString installed = app_folder::version(appFolder, application);
    const auto clearCopy = [&](const QString& copy) {
        // The copy an update replaced, older than the one it left in place, stood in the
        // application folder: what came into it there is the user's, from there.
        const bool stoodInPlace = !UpdateRelease::isNewer(app_folder::version(copy, application), installed);
        // With 2.0 installed, entries of a 1.9 copy are noted as deleted from the application
        // folder, those of a 2.1 copy from the copy itself. An equal version counts as having
        // stood in place.
        if (const QString why = trashForeignEntries(copy, stoodInPlace ? appFolder : copy, application, trash);
            !why.isEmpty())
            return why;
        return removed(removeTree(copy), copy);
    };
    return clearHolder(app_folder::updateStagingFolder(appFolder), application, clearCopy, trash);
}

} // namespace platform::leftovers
