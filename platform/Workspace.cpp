/*
 * Gates address opening: openURL calls the backend's openWebAddress only after isWebAddress
 * accepts, and a refused URL returns false.
 */
#include "platform/Workspace.h"

namespace platform {

bool Workspace::isWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool Workspace::openURL(const QUrl& url)
{
    return isWebAddress(url) && openWebAddress(url);
}

} // namespace platform
