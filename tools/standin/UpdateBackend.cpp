/*
 * Answers downloads by name from an in-memory table, then from a folder on disk, with 404 when
 * neither has the file.
 */
#include "tools/standin/UpdateBackend.h"

#include "tools/standin/Server.h"

#include <QDir>
#include <QFile>

namespace standin {

UpdateBackend::UpdateBackend(QString folder) : folder_(std::move(folder)) {}

void UpdateBackend::registerRoutes(Server& server)
{
    server.route("GET", "updates/*", [this](const Request& request) { return file(request.params[0]); });
}

Response UpdateBackend::file(const QString& name) const
{
    // Checked before either lookup, so "../x" or ".hidden" never becomes a path.
    if (name.contains('/') || name.startsWith('.'))
        return Response::error(404, "not found", "not_found");
    if (const auto found = files_.constFind(name); found != files_.constEnd())
        return {200, *found, {{"Content-Type", "application/octet-stream"}}};
    QFile file(QDir(folder_).filePath(name));
    // QDir takes an empty path as the working directory, so without the first test its files would
    // be served.
    if (folder_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return Response::error(404, "not found", "not_found");
    return {200, file.readAll(), {{"Content-Type", "application/octet-stream"}}};
}

} // namespace standin
