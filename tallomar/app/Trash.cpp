#include "tallomar/app/Trash.h"

#include "platform/RemoveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tallomar {

namespace {

QString infoText(const QString& path, const QDateTime& deletedAt)
{
    return QString("[Trash Info]\nPath=%1\nDeletionDate=%2\n")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")),
             deletedAt.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss"));
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString parentOf(const QString& path) { return QDir::cleanPath(path + "/.."); }

// `path` with the links on its way resolved, as a mount sees it; as it is when its folder is gone.
QString resolved(const QString& path)
{
    const QString folder = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(QFileInfo(path).fileName());
}

// The top folder of the file system that holds `folder`, when that is not the one the home trash
// `homeTrash` is (or would be made) on; else empty.
QString topFolderApart(const QString& folder, const QString& homeTrash)
{
    QString home = homeTrash;
    while (!QFileInfo::exists(home) && home != "/")
        home = parentOf(home);
    QString top = QFileInfo(folder).canonicalFilePath();
    const auto mount = platform::mountOf(top);
    const auto homeMount = platform::mountOf(QFileInfo(home).canonicalFilePath());
    if (!mount || !homeMount || mount == homeMount)
        return {};
    while (top != "/" && platform::mountOf(parentOf(top)) == mount)
        top = parentOf(top);
    return top;
}

// Empty when `path` is a real folder (no link) of this user's, made for them alone when missing;
// else why not.
QString ownFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return systemReason(errno);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return systemReason(errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return "no es una carpeta tuya";
    return {};
}

// The trash of a file system apart, under its top folder, as desktops share it: "$top/.Trash/$uid"
// when the administrator made ".Trash" (a real folder, sticky), else "$top/.Trash-$uid". The
// reason goes to `why` when neither can be used.
QString trashOnTop(const QString& top, QString& why)
{
    const QString user = QString::number(::getuid());
    const QString shared = QDir(top).filePath(".Trash");
    struct stat status {};
    if (::lstat(QFile::encodeName(shared).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && (status.st_mode & S_ISVTX) && ownFolder(QDir(shared).filePath(user)).isEmpty())
        return QDir(shared).filePath(user);
    const QString own = QDir(top).filePath(".Trash-" + user);
    why = ownFolder(own);
    return why.isEmpty() ? own : QString();
}

} // namespace

Trash::Trash(QString dataHome) : folder_(QDir(dataHome).filePath("Trash")) {}

QString Trash::filesFolder() const { return QDir(folder_).filePath("files"); }
QString Trash::infoFolder() const { return QDir(folder_).filePath("info"); }

QString Trash::moveToTrash(const QString& path, const QDateTime& deletedAt, const QString& originalPath) const
{
    const QString source = QDir::cleanPath(path);
    const QString deletedFrom = originalPath.isEmpty() ? source : QDir::cleanPath(originalPath);
    if (!QFileInfo(source).isAbsolute() || (!QFileInfo(source).exists() && !QFileInfo(source).isSymLink()))
        return QString("no existe «%1»").arg(source);

    // An item is only renamed, never copied: one on another file system goes to that one's trash,
    // where it is noted relative to the file system's top folder.
    QString folder = folder_;
    QString notedPath = deletedFrom;
    if (const QString top = topFolderApart(QFileInfo(source).path(), folder_); !top.isEmpty()) {
        QString why;
        folder = trashOnTop(top, why);
        if (folder.isEmpty())
            return QString("«%1» está en otro disco que la papelera y no se pudo usar «%2» (%3); "
                           "sácalo tú de «%4» o bórralo")
                .arg(top, QDir(top).filePath(".Trash-" + QString::number(::getuid())), why, parentOf(deletedFrom));
        const QString real = resolved(deletedFrom);
        if (real.startsWith(top == "/" ? top : top + '/'))
            notedPath = real.mid(top == "/" ? 1 : top.size() + 1);
    } else if (!QFileInfo::exists(folder_)) {
        if (!QDir().mkpath(folder_))
            return QString("no se pudo crear la papelera en «%1»").arg(folder_);
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString files = QDir(folder).filePath("files");
    const QString notes = QDir(folder).filePath("info");
    if (!QDir().mkpath(files) || !QDir().mkpath(notes))
        return QString("no se pudo crear la papelera en «%1»").arg(folder);

    const QString baseName = QFileInfo(deletedFrom).fileName();
    for (int number = 1;; ++number) {
        const QString name = number == 1 ? baseName : QString("%1.%2").arg(baseName).arg(number);
        const QString trashed = QDir(files).filePath(name);
        if (QFileInfo::exists(trashed) || QFileInfo(trashed).isSymLink())
            continue;
        // Creating the note exclusively claims the name against another program trashing at once.
        QFile info(QDir(notes).filePath(name + ".trashinfo"));
        if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (info.exists())
                continue;
            return QString("no se pudo escribir «%1»: %2").arg(info.fileName(), info.errorString());
        }
        QString reason;
        if (info.write(infoText(notedPath, deletedAt).toUtf8()) < 0 || !info.flush())
            reason = info.errorString();
        info.close();
        if (reason.isEmpty()) {
            if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(trashed).constData()) == 0)
                return {};
            reason = systemReason(errno);
        }
        info.remove();
        return reason;
    }
}

} // namespace tallomar
