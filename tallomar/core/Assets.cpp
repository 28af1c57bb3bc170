/*
 * Finds the shipped pictures in one folder and hands them out. Artwork goes through the loader
 * given at construction and is then kept by name, while the notification picture is only located,
 * not read.
 */
#include "tallomar/core/Assets.h"

#include "platform/AppFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <memory>

namespace tallomar {

Assets::Assets(QString resourceDirectory, Loader loader)
    : directory_(std::move(resourceDirectory)), loader_(std::move(loader))
{
}

std::optional<ui::Image> Assets::face(Face face, FaceMode mode)
{
    const QString name = artworkName(face, mode);
    if (auto found = faces_.constFind(name); found != faces_.constEnd())
        return *found;
    const QFileInfo file(QDir(directory_).filePath(name + QStringLiteral(".pdf")));
    std::optional<ui::Image> loaded;
    if (file.isFile())
        loaded = loader_(file.filePath());
    // Failures are not stored, so a file that turns up later is found without a restart.
    if (!loaded || loaded->isNull()) {
        faces_.remove(name);
        return std::nullopt;
    }
    faces_.insert(name, *loaded);
    return loaded;
}

std::optional<QUrl> Assets::confettiURL() const
{
    const QFileInfo file(QDir(directory_).filePath(QStringLiteral("notif-confetti.png")));
    if (!file.isFile())
        return std::nullopt;
    // The absolute path keeps the URL valid even when the folder was given as a relative one.
    return QUrl::fromLocalFile(file.absoluteFilePath());
}

QString Assets::besideProgram(const QString& programPath)
{
    const QString folder = platform::app_folder::aboveBin(programPath);
    // Going on with an empty folder would look for "/resources" at the root of the file system.
    if (folder.isEmpty())
        return {};
    const QString resources = folder + QStringLiteral("/resources");
    return QFileInfo(resources).isDir() ? resources : QString();
}

std::optional<ui::Image> Assets::loadPdf(const QString& path)
{
    auto document = std::make_shared<QPdfDocument>();
    if (document->load(path) != QPdfDocument::Error::None || document->pageCount() < 1)
        return std::nullopt;
    const QSizeF size = document->pagePointSize(0);
    // A page without area gives the picture no proportions to be drawn in.
    if (size.isEmpty())
        return std::nullopt;
    // The lambda shares ownership of the document, which must outlive this call because pages are
    // rendered later.
    return ui::Image(size, [document](QSize pixels) { return document->render(0, pixels); });
}

} // namespace tallomar
