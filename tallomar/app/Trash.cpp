#include "tallomar/app/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tallomar {

namespace {

QString infoText(const QString& path, const QDateTime& deletedAt)
{
    return QString("[Trash Info]\nPath=%1\nDeletionDate=%2\n")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")),
             deletedAt.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss"));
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
        return QString("No existe «%1»").arg(source);
    if (!QFileInfo::exists(folder_)) {
        if (!QDir().mkpath(folder_))
            return QString("No se pudo crear la papelera en «%1»").arg(folder_);
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!QDir().mkpath(filesFolder()) || !QDir().mkpath(infoFolder()))
        return QString("No se pudo crear la papelera en «%1»").arg(folder_);

    const QString baseName = QFileInfo(deletedFrom).fileName();
    for (int number = 1;; ++number) {
        const QString name = number == 1 ? baseName : QString("%1.%2").arg(baseName).arg(number);
        const QString trashed = QDir(filesFolder()).filePath(name);
        if (QFileInfo::exists(trashed) || QFileInfo(trashed).isSymLink())
            continue;
        // Creating the note exclusively claims the name against another program trashing at once.
        QFile info(QDir(infoFolder()).filePath(name + ".trashinfo"));
        if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (info.exists())
                continue;
            return QString("No se pudo escribir «%1»: %2").arg(info.fileName(), info.errorString());
        }
        QString reason;
        if (info.write(infoText(deletedFrom, deletedAt).toUtf8()) < 0 || !info.flush())
            reason = info.errorString();
        info.close();
        if (reason.isEmpty()) {
            if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(trashed).constData()) == 0)
                return {};
            reason = QString::fromLocal8Bit(std::strerror(errno));
        }
        info.remove();
        return QString("No se pudo mover «%1» a la papelera: %2").arg(source, reason);
    }
}

} // namespace tallomar
