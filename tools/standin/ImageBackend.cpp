/*
 * Keeps pictures in memory by name and serves them through one wildcard route.
 */
#include "tools/standin/ImageBackend.h"

#include "tools/standin/Server.h"

namespace standin {

void ImageBackend::registerRoutes(Server& server)
{
    // The parameter arrives decoded, so "images/a%20b.png" looks up "a b.png"; put() needs the
    // plain name.
    server.route("GET", "images/*", [this](const Request& request) { return picture(request.params[0]); });
}

void ImageBackend::put(const QString& name, QByteArray bytes, QByteArray contentType)
{
    // Putting a name again replaces its picture for later requests.
    pictures_.insert(name, Picture{std::move(bytes), std::move(contentType)});
}

Response ImageBackend::picture(const QString& name) const
{
    const auto found = pictures_.find(name);
    if (found == pictures_.end())
        return Response::error(404, "no such image", "not_found");
    return Response{.status = 200, .body = found->bytes, .headers = {{"Content-Type", found->contentType}}};
}

} // namespace standin
