/*
 * Judges a URL by its own text, without any name lookup.
 */
#include "platform/SecureEndpoint.h"

#include <QHostAddress>

namespace platform {

bool isSecureEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https")
        return true;
    if (scheme != "http")
        return false;
    const QString host = url.host().toLower();
    return host == "localhost" || QHostAddress(host).isLoopback();
}

} // namespace platform
